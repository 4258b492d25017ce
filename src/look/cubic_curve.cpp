/*
 * Evaluates a timing curve by searching for the curve parameter whose x matches the time, then
 * taking y there; it can also hand the same curve to Qt.
 */
#include "look/cubic_curve.h"

#include <QPointF>

#include <cmath>

namespace korvane {

namespace {

qreal bezier(qreal a, qreal b, qreal m)
{
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

} // namespace

qreal CubicCurve::transform(qreal t) const
{
    if (linear) {
        return t;
    }
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    // Bisection on the x polynomial, which is monotonic for control x in 0..1.
    qreal start = 0;
    qreal end = 1;
    for (int i = 0; i < 60; ++i) {
        const qreal mid = (start + end) / 2;
        const qreal x = bezier(x1, x2, mid);
        if (std::abs(t - x) < 1e-7) {
            return bezier(y1, y2, mid);
        }
        if (x < t) {
            start = mid;
        } else {
            end = mid;
        }
    }
    // The interval has halved 60 times by now, so its middle is close enough.
    return bezier(y1, y2, (start + end) / 2);
}

QEasingCurve CubicCurve::toEasingCurve() const
{
    if (linear) {
        return QEasingCurve(QEasingCurve::Linear);
    }
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace korvane
