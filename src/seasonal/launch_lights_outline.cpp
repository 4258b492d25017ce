#include "seasonal/launch_lights_outline.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Curve notes. Each corner runs from S through the control point C (the rectangle's corner)
// to E, with C − S and E − C perpendicular and both of length r. Its derivative is
// B'(t) = 2((1 − t)(C − S) + t(E − C)), so |B'(t)| = 2r √((1 − t)² + t²) = 2√2 r √(x² + ¼)
// with x = t − ½. With F(x) = x/2 √(x² + ¼) + ⅛ ln(x + √(x² + ¼)), a primitive of √(x² + ¼),
// the arc length from 0 to t is 2√2 r (F(t − ½) − F(−½)), and the whole corner's is
// r (1 + ln(1 + √2) / √2).
double primitive(double x)
{
    const double root = std::sqrt(x * x + 0.25);
    return x / 2 * root + std::log(x + root) / 8;
}

double cornerArcLength(double radius, double t)
{
    return 2 * std::sqrt(2.0) * radius * (primitive(t - 0.5) - primitive(-0.5));
}

QPointF pointOn(const QPointF &start, const QPointF &control, const QPointF &end, double t)
{
    const double s = 1 - t;
    return s * s * start + 2 * s * t * control + t * t * end;
}

QPointF unit(const QPointF &vector, const QPointF &fallback)
{
    const double norm = std::hypot(vector.x(), vector.y());
    return norm > 0 ? vector / norm : fallback;
}

// Newton's steps on the closed form stop below this change of the curve parameter; the speed
// is at least √2 r, so they converge in a few steps.
constexpr double kParameterTolerance = 1e-12;
constexpr int kMaxNewtonSteps = 32;

} // namespace

LaunchLightsOutline::LaunchLightsOutline(const QRectF &r, double radius)
    : m_radius(radius)
{
    const double corner = cornerLength(radius);
    const auto edge = [](QPointF from, QPointF to) {
        return Segment{ from, from, to, false, std::hypot(to.x() - from.x(), to.y() - from.y()) };
    };
    const auto bend = [corner](QPointF from, QPointF through, QPointF to) {
        return Segment{ from, through, to, true, corner };
    };
    m_segments = {
        edge({ r.left() + radius, r.top() }, { r.right() - radius, r.top() }),
        bend({ r.right() - radius, r.top() }, r.topRight(), { r.right(), r.top() + radius }),
        edge({ r.right(), r.top() + radius }, { r.right(), r.bottom() - radius }),
        bend({ r.right(), r.bottom() - radius }, r.bottomRight(),
            { r.right() - radius, r.bottom() }),
        edge({ r.right() - radius, r.bottom() }, { r.left() + radius, r.bottom() }),
        bend({ r.left() + radius, r.bottom() }, r.bottomLeft(), { r.left(), r.bottom() - radius }),
        edge({ r.left(), r.bottom() - radius }, { r.left(), r.top() + radius }),
        bend({ r.left(), r.top() + radius }, r.topLeft(), { r.left() + radius, r.top() }),
    };
    for (const Segment &segment : m_segments) {
        m_length += segment.length;
    }
}

double LaunchLightsOutline::cornerLength(double radius)
{
    return radius * (1 + std::log(1 + std::sqrt(2.0)) / std::sqrt(2.0));
}

double LaunchLightsOutline::cornerParameter(double distance) const
{
    const double whole = cornerLength(m_radius);
    if (!(whole > 0)) {
        return 0;
    }
    double t = std::clamp(distance / whole, 0.0, 1.0);
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        const double speed = 2 * m_radius * std::sqrt((1 - t) * (1 - t) + t * t);
        const double next =
            std::clamp(t - (cornerArcLength(m_radius, t) - distance) / speed, 0.0, 1.0);
        const bool settled = std::abs(next - t) < kParameterTolerance;
        t = next;
        if (settled) {
            break;
        }
    }
    return t;
}

LaunchLightsOutline::Place LaunchLightsOutline::at(double distance) const
{
    double left = std::clamp(distance, 0.0, m_length);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Segment &segment = m_segments[i];
        if (left > segment.length && i + 1 < m_segments.size()) {
            left -= segment.length;
            continue;
        }
        if (!segment.corner) {
            const QPointF direction = unit(segment.end - segment.start, QPointF(1, 0));
            return { segment.start + direction * std::min(left, segment.length), direction };
        }
        const double t = cornerParameter(left);
        const QPointF velocity =
            (1 - t) * (segment.control - segment.start) + t * (segment.end - segment.control);
        return { pointOn(segment.start, segment.control, segment.end, t),
            unit(velocity, unit(segment.end - segment.start, QPointF(1, 0))) };
    }
    return { m_segments.front().start, QPointF(1, 0) };
}

void LaunchLightsOutline::addWhole(QPainterPath &path, const Segment &segment)
{
    if (segment.corner) {
        path.quadTo(segment.control, segment.end);
    } else {
        path.lineTo(segment.end);
    }
}

QPainterPath LaunchLightsOutline::path() const
{
    QPainterPath whole(m_segments.front().start);
    for (const Segment &segment : m_segments) {
        addWhole(whole, segment);
    }
    whole.closeSubpath();
    return whole;
}

QPainterPath LaunchLightsOutline::partialPath(double distance) const
{
    QPainterPath partial(m_segments.front().start);
    double left = std::clamp(distance, 0.0, m_length);
    for (const Segment &segment : m_segments) {
        if (left >= segment.length) {
            addWhole(partial, segment);
            left -= segment.length;
            continue;
        }
        if (left > 0) {
            if (!segment.corner) {
                partial.lineTo(
                    segment.start + unit(segment.end - segment.start, QPointF(1, 0)) * left);
            } else {
                // The curve's first part up to t is a quadratic of its own: its control point
                // lies at t of the way from the start to the control point.
                const double t = cornerParameter(left);
                partial.quadTo(segment.start + t * (segment.control - segment.start),
                    pointOn(segment.start, segment.control, segment.end, t));
            }
        }
        break;
    }
    return partial;
}

} // namespace korvane
