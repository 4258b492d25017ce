/*
 * Pins the season's time functions to fixed moments and numbers, mostly through tables whose
 * failing row is named by a trace. Most tests stand alone, but the local-time one changes the
 * process-wide TZ variable and must put it back before later tests build their local moments.
 */
#include "seasonal/seasonal_time.h"
#include "seasonal_fakes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace korvane;
using korvane::seasonal_testing::localMoment;

TEST(SeasonalTime, WindFollowsItsGusts)
{
    const struct
    {
        double seconds;
        double wind;
    } cases[] = { { 0, 0 }, { 10, 0.968 }, { 82, -0.826 }, { 118, -0.905 }, { 3, 0.0659 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(tarnelChristmasWind(c.seconds), c.wind, 0.001);
    }
}

TEST(SeasonalTime, NightAmountByHourAndMinute)
{
    const struct
    {
        int hour;
        int minute;
        // The expected values fit straight fades: morning from 6:00 to 8:00, so 7:00 gives 0.5,
        // and evening from 16:00 to 19:00, so 17:00 gives 60/180, a third.
        double night;
    } cases[] = { { 5, 59, 1 }, { 19, 0, 1 }, { 7, 0, 0.5 }, { 17, 30, 0.5 }, { 8, 0, 0 },
        { 15, 59, 0 }, { 0, 0, 1 }, { 6, 0, 1 }, { 17, 0, 1.0 / 3 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        EXPECT_NEAR(
            tarnelChristmasNightAmount(localMoment(2026, 12, 16, c.hour, c.minute)), c.night, 1e-9);
    }
}

TEST(SeasonalTime, SurpriseIndexCountsDaysSinceTheSixth)
{
    const struct
    {
        QDateTime moment;
        // Days wrap at seven and stop at both ends of the season: the 16th is 10 days on, 10 % 7 =
        // 3, while 15 January keeps the 31st's 25 % 7 = 4 and November gives 0.
        int index;
    } cases[] = { { localMoment(2026, 12, 6), 0 }, { localMoment(2026, 12, 12), 6 },
        { localMoment(2026, 12, 13), 0 }, { localMoment(2026, 12, 31, 23, 59), 4 },
        { localMoment(2027, 1, 15), 4 }, { localMoment(2026, 11, 20), 0 },
        { localMoment(2026, 12, 16), 3 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment.toString().toStdString());
        EXPECT_EQ(tarnelChristmasSurpriseIndex(c.moment), c.index);
    }
}

TEST(SeasonalTime, SeasonRunsFromTheSixthToTheEndOfDecember)
{
    const struct
    {
        QDateTime moment;
        bool season;
    } cases[] = { { localMoment(2026, 12, 5, 23, 59), false },
        { localMoment(2026, 12, 6, 0, 0), true }, { localMoment(2026, 12, 31, 23, 59), true },
        { localMoment(2027, 1, 1, 0, 0), false }, { localMoment(2026, 3, 20), false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment.toString().toStdString());
        EXPECT_EQ(isViewerWinterSeason(c.moment), c.season);
    }
}

TEST(SeasonalTime, SeasonIsDecidedInLocalTime)
{
    // 5 December 23:30 UTC is 6 December 00:30 in Ljubljana.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Europe/Ljubljana");
    // The C library takes up a changed TZ on tzset, so each change is followed by one.
    tzset();
    const QDateTime utc(QDate(2026, 12, 5), QTime(23, 30), QTimeZone::utc());
    // EXPECT rather than ASSERT: a failure must still reach the restoring of TZ below.
    EXPECT_TRUE(isViewerWinterSeason(utc));
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_FALSE(isViewerWinterSeason(utc));
    if (previous.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

TEST(SeasonalTime, EaseInOutAndHash)
{
    EXPECT_NEAR(seasonalEaseInOut(0), 0, 1e-9);
    EXPECT_NEAR(seasonalEaseInOut(0.5), 0.5, 1e-9);
    EXPECT_NEAR(seasonalEaseInOut(1), 1, 1e-9);
    // A straight line would pass the three checks above; this one requires a slow start.
    EXPECT_LT(seasonalEaseInOut(0.2), 0.2);
    // Fixed values: every bulb keeps its character from one run to the next.
    EXPECT_EQ(seasonalHash32(1), 0x31251BA7u);
    EXPECT_EQ(seasonalHash32(22), 0x186E59ADu);
}
