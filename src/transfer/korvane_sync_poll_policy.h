#pragma once

#include <chrono>

namespace korvane {

// How long the main page waits before its next cloud refresh. Pure: the refresh cycle builds
// one from the user's refresh interval each time it re-arms its one-shot timer, and the
// policy keeps no state, clock or timer of its own.
class KorvaneSyncPollPolicy
{
public:
    using Duration = std::chrono::microseconds;

    static constexpr Duration kRealtimeInterval = std::chrono::seconds(60);
    static constexpr Duration kBackgroundInterval = std::chrono::seconds(120);
    static constexpr Duration kMaximumDelay = std::chrono::seconds(300);

    explicit KorvaneSyncPollPolicy(Duration interval, Duration realtimeInterval = kRealtimeInterval,
        Duration backgroundInterval = kBackgroundInterval, Duration maximumDelay = kMaximumDelay)
        : m_interval(interval)
        , m_realtimeInterval(realtimeInterval)
        , m_backgroundInterval(backgroundInterval)
        , m_maximumDelay(maximumDelay)
    {
    }

    // The wait in whole milliseconds: the base interval (background first, then a connected
    // realtime watch, then the setting) doubled for each failure in a row up to eight,
    // between 1 ms and the maximum delay.
    std::chrono::milliseconds delay(
        bool foreground, int consecutiveFailures, bool realtimeConnected) const;

private:
    Duration m_interval;
    Duration m_realtimeInterval;
    Duration m_backgroundInterval;
    Duration m_maximumDelay;
};

} // namespace korvane
