/*
 * Turns a date or a running count of seconds into values for the seasonal decoration, along with
 * the hash and easing curves. The functions keep no state; the calendar ones convert to local time
 * first, so the viewer's time zone decides.
 */
#include "seasonal/seasonal_time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

constexpr int seasonMonth = 12;
constexpr int seasonFirstDay = 6;
constexpr int surpriseDayCap = 25; // 31 December
constexpr int surprisePictures = 7;

// One coordinate of the cubic Bézier with end points 0 and 1 and inner points a and b.
double bezierAt(double a, double b, double u)
{
    const double v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
}

} // namespace

bool isViewerWinterSeason(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    return day.month() == seasonMonth && day.day() >= seasonFirstDay;
}

// One gust fills seconds 6 to 14 of each 36, its squared sine starting and ending at rest. The
// side flips every 72 seconds, so two gusts lean one way and the next two the other. At 46 seconds
// m is 10 and the gust full: 0.9 less a sway of about 0.1 gives 0.8.
double tarnelChristmasWind(double seconds)
{
    const double m = std::fmod(seconds, 36.0);
    const double k = std::floor(seconds / 72.0);
    double gust = 0;
    if (m >= 6 && m <= 14) {
        const double s = std::sin(std::numbers::pi * (m - 6) / 8);
        gust = s * s;
    }
    const double side = std::fmod(std::abs(k), 2.0) == 0 ? 1 : -1;
    return 0.1 * std::sin(0.24 * seconds) + side * 0.9 * gust;
}

double tarnelChristmasNightAmount(const QDateTime &moment)
{
    const QTime time = moment.toLocalTime().time();
    const double h = time.hour() + time.minute() / 60.0;
    if (h < 6 || h >= 19) {
        return 1;
    }
    if (h < 8) {
        return (8 - h) / 2;
    }
    if (h < 16) {
        return 0;
    }
    // Rises from 0 at 16:00 to 1 at 19:00: 17:30 gives 0.5.
    return (h - 16) / 3;
}

int tarnelChristmasSurpriseIndex(const QDateTime &moment)
{
    const QDate day = moment.toLocalTime().date();
    // January counts on from the previous December: 3 January is day 28, capped to 25, and 25 % 7
    // picks 4. Days before the season clamp to 0.
    const int seasonYear = day.month() == 1 ? day.year() - 1 : day.year();
    const qint64 count = QDate(seasonYear, seasonMonth, seasonFirstDay).daysTo(day);
    return int(std::clamp<qint64>(count, 0, surpriseDayCap) % surprisePictures);
}

std::uint32_t seasonalHash32(std::uint32_t x)
{
    // Each step is reversible modulo 2^32, so different inputs never collide; 0 stays 0.
    x = ((x >> 16) ^ x) * 0x45D9F3Bu;
    x = ((x >> 16) ^ x) * 0x45D9F3Bu;
    return (x >> 16) ^ x;
}

double seasonalEaseInOut(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    // Solve the curve's x for its parameter by bisection; the curve is monotonic.
    double low = 0;
    double high = 1;
    // Forty halvings narrow the parameter to 2^-40.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezierAt(0.42, 0.58, mid) < x ? low : high) = mid;
    }
    return bezierAt(0, 1, (low + high) / 2);
}

double seasonalSmoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace korvane
