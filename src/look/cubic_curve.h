#pragma once

#include <QEasingCurve>

namespace korvane {

// A timing curve: a cubic Bézier from (0, 0) to (1, 1) through two control points, or linear.
// `transform` may leave 0 to 1 where a control point does (an overshoot).
struct CubicCurve
{
    qreal x1 = 0;
    qreal y1 = 0;
    qreal x2 = 1;
    qreal y2 = 1;
    bool linear = false;

    static constexpr CubicCurve linearCurve() { return { 0, 0, 1, 1, true }; }

    qreal transform(qreal t) const;
    QEasingCurve toEasingCurve() const;

    bool operator==(const CubicCurve &) const = default;
};

namespace curves {
// The standard easing of the motion roles.
inline constexpr CubicCurve standard{ 0.2, 0.0, 0.0, 1.0 };
inline constexpr CubicCurve emphasized{ 0.2, 0.0, 0.0, 1.2 };
inline constexpr CubicCurve easeOutCubic{ 0.215, 0.61, 0.355, 1.0 };
inline constexpr CubicCurve easeInOutCubic{ 0.645, 0.045, 0.355, 1.0 };
} // namespace curves

} // namespace korvane
