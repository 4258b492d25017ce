#pragma once

#include <QColor>

namespace korvane {

// Colour literals as the design tables write them: six digits opaque, eight with alpha first.
inline QColor rgb(unsigned int rrggbb)
{
    return QColor::fromRgba(0xFF000000u | rrggbb);
}

inline QColor argb(unsigned int aarrggbb)
{
    return QColor::fromRgba(aarrggbb);
}

// The colour with its alpha replaced by `opacity` (0 to 1).
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return color;
}

// Linear interpolation of all four channels, alpha included; channels round to the nearest step.
QColor lerpColor(const QColor &from, const QColor &to, qreal t);

// Linear interpolation of numbers.
inline qreal lerpNumber(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

} // namespace korvane
