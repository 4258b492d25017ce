/*
 * Blends two colours channel by channel in 8-bit RGBA.
 */
#include "look/colors.h"

#include <cmath>

namespace korvane {

namespace {

int lerpChannel(int from, int to, qreal t)
{
    // A `t` outside 0 to 1 can overshoot a byte, so the rounded result is clamped.
    return qBound(0, int(std::lround(from + (to - from) * t)), 255);
}

} // namespace

QColor lerpColor(const QColor &from, const QColor &to, qreal t)
{
    const QRgb a = from.rgba();
    const QRgb b = to.rgba();
    return QColor(lerpChannel(qRed(a), qRed(b), t), lerpChannel(qGreen(a), qGreen(b), t),
        lerpChannel(qBlue(a), qBlue(b), t), lerpChannel(qAlpha(a), qAlpha(b), t));
}

} // namespace korvane
