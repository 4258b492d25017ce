/*
 * Checks the wait between two sync polls, as computed from the setting, the window's state and the
 * number of failures in a row. A table covers the default limits, and a second test the clamping
 * at the edges.
 */
#include "transfer/korvane_sync_poll_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::korvane_sync_poll_policy_test {

using namespace std::chrono_literals;

struct PollRow
{
    const char *name;
    std::chrono::microseconds interval;
    bool foreground;
    bool realtimeConnected;
    // The position in the list is the failure count passed to the policy, so a row must start at 0
    // and skip none.
    std::vector<std::chrono::milliseconds> delays; // for 0, 1, 2, ... failures
};

TEST(KorvaneSyncPollPolicyTest, DoublesTheBaseForEachFailureUpToTheMaximum)
{
    // In the background the base is 120 s whatever the setting, and with realtime connected a 5 s
    // setting gives 60 s. Doubling 120 s gives 240 s, then 480 s, which is cut to 300 s.
    const std::vector<PollRow> rows{
        { "background", 5s, false, true, { 120s, 240s, 300s, 300s } },
        { "background, no realtime, long setting", 60s, false, false, { 120s, 240s, 300s } },
        { "realtime connected", 5s, true, true, { 60s, 120s, 240s, 300s } },
        { "setting 5 s", 5s, true, false, { 5s, 10s, 20s, 40s, 80s, 160s, 300s } },
        { "setting 10 s", 10s, true, false, { 10s, 20s, 40s, 80s, 160s, 300s } },
        { "setting 20 s", 20s, true, false, { 20s, 40s, 80s, 160s, 300s } },
        { "setting 60 s", 60s, true, false, { 60s, 120s, 240s, 300s } },
    };
    for (const PollRow &row : rows) {
        SCOPED_TRACE(row.name);
        const KorvaneSyncPollPolicy policy(row.interval);
        for (int failures = 0; failures < int(row.delays.size()); ++failures)
            EXPECT_EQ(
                policy.delay(row.foreground, failures, row.realtimeConnected), row.delays[failures])
                << failures << " failures";
    }
}

TEST(KorvaneSyncPollPolicyTest, ClampsTheFailureCountAndTheResult)
{
    // The one-hour maximum is far above 256 ms, so the limit seen here comes from the failure
    // count alone: 1 ms doubled 8 times.
    const KorvaneSyncPollPolicy oneMillisecond(1ms, 1ms, 1ms, 1h);
    EXPECT_EQ(oneMillisecond.delay(true, -3, false), 1ms); // a negative count counts as 0
    EXPECT_EQ(oneMillisecond.delay(true, 8, false), 256ms);
    EXPECT_EQ(oneMillisecond.delay(true, 9, false), 256ms); // 9 or more count as 8
    EXPECT_EQ(oneMillisecond.delay(true, 1000, false), 256ms);

    // The floor of 1 ms applies after the doubling; raising 0 to 1 ms first would give 256 ms at 8
    // failures.
    const KorvaneSyncPollPolicy zero(0s);
    EXPECT_EQ(zero.delay(true, 0, false), 1ms);
    EXPECT_EQ(zero.delay(true, 8, false), 1ms);

    // Doubling 1.5 ms before cutting it would give 3 ms.
    const KorvaneSyncPollPolicy fraction(1500us, 1ms, 1ms, 1h);
    EXPECT_EQ(fraction.delay(true, 1, false), 2ms); // the half millisecond goes before doubling
}

} // namespace korvane::korvane_sync_poll_policy_test
