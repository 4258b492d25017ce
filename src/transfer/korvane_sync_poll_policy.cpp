#include "transfer/korvane_sync_poll_policy.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

namespace {

// Eight doublings reach 256 times the base, past the maximum delay of any base the settings
// offer; more would only risk overflow.
constexpr int kMaxBackoffDoublings = 8;
constexpr std::chrono::milliseconds kMinimumDelay{ 1 };

} // namespace

std::chrono::milliseconds KorvaneSyncPollPolicy::delay(
    bool foreground, int consecutiveFailures, bool realtimeConnected) const
{
    const Duration base = !foreground ? m_backgroundInterval
        : realtimeConnected           ? m_realtimeInterval
                                      : m_interval;
    const int doublings = std::clamp(consecutiveFailures, 0, kMaxBackoffDoublings);
    // Whole milliseconds first, so a fraction of one is dropped before doubling.
    const auto baseMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(base);
    const auto maximum = std::chrono::duration_cast<std::chrono::milliseconds>(m_maximumDelay);
    return std::clamp(baseMilliseconds * (std::int64_t{ 1 } << doublings), kMinimumDelay, maximum);
}

} // namespace korvane
