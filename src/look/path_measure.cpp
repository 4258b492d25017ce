/*
 * Measures a painter path by length, so that points, directions and stretches of it can be found
 * by distance. The constructor splits the path into contours, one for each run of drawing after a
 * move, and stores each segment's start distance and length, plus a table of lengths for curves.
 * The queries find the segment, turn the distance into a parameter with `parameterAt`, and
 * evaluate or cut there. Distances count from the start of one contour, except in `extract`, which
 * counts through the contours in turn.
 */
#include "look/path_measure.h"

#include <QLineF>

#include <array>
#include <cmath>

namespace korvane {

namespace {

// Samples of a cubic's arc-length table; the error stays far below a pixel for screen curves.
constexpr int s_curveSamples = 64;

QPointF cubicPoint(
    const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p3, qreal t)
{
    const qreal u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
}

// At `t` = 0 this is 3 * (c1 - p0), which is zero when the control point lies on the start point;
// `tangentAt` allows for that.
QPointF cubicDerivative(
    const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p3, qreal t)
{
    const qreal u = 1 - t;
    return 3 * u * u * (c1 - p0) + 6 * u * t * (c2 - c1) + 3 * t * t * (p3 - c2);
}

// The control points of the part of a cubic between t0 and t1 (de Casteljau, twice).
std::array<QPointF, 4> cubicPart(
    const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p3, qreal t0, qreal t1)
{
    // Keeps the part from `t` to the end; `splitLeft` below keeps the part from the start to `t`.
    auto splitRight = [](std::array<QPointF, 4> c, qreal t) {
        const QPointF a = c[0] + (c[1] - c[0]) * t, b = c[1] + (c[2] - c[1]) * t,
                      d = c[2] + (c[3] - c[2]) * t;
        const QPointF ab = a + (b - a) * t, bd = b + (d - b) * t;
        const QPointF m = ab + (bd - ab) * t;
        return std::array<QPointF, 4>{ m, bd, d, c[3] };
    };
    auto splitLeft = [](std::array<QPointF, 4> c, qreal t) {
        const QPointF a = c[0] + (c[1] - c[0]) * t, b = c[1] + (c[2] - c[1]) * t,
                      d = c[2] + (c[3] - c[2]) * t;
        const QPointF ab = a + (b - a) * t, bd = b + (d - b) * t;
        const QPointF m = ab + (bd - ab) * t;
        return std::array<QPointF, 4>{ c[0], a, ab, m };
    };
    std::array<QPointF, 4> right = splitRight({ p0, c1, c2, p3 }, t0);
    // With `t0` at 1 the four points all equal the curve's end, and the division below would be by
    // zero.
    if (t0 >= 1) {
        return right;
    }
    // `t1` refers to the whole curve and must be rescaled to the part that is left: for 0.25 to
    // 0.75 it becomes 0.5 / 0.75, or two thirds.
    return splitLeft(right, (t1 - t0) / (1 - t0));
}

// Returns the length of the vector, not a scaled vector.
qreal normalizedLength(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

PathMeasure::PathMeasure(const QPainterPath &path)
{
    QPointF current;
    Contour *contour = nullptr;
    auto addSegment = [&](Segment segment) {
        if (!contour) {
            // A contour is made by its first segment, so a move that draws nothing adds none. The
            // pointer is taken again after the append, since growing the list may move its items.
            m_contours.append(Contour{});
            contour = &m_contours.last();
        }
        segment.start = contour->length;
        if (segment.curve) {
            // Entry i is the length up to `t` = i / 64, summed from straight chords, so there are
            // 65 entries and they never decrease.
            segment.table.reserve(s_curveSamples + 1);
            segment.table.append(0);
            QPointF previous = segment.p0;
            qreal length = 0;
            for (int i = 1; i <= s_curveSamples; ++i) {
                const QPointF p = cubicPoint(
                    segment.p0, segment.c1, segment.c2, segment.p3, qreal(i) / s_curveSamples);
                length += normalizedLength(p - previous);
                segment.table.append(length);
                previous = p;
            }
            segment.length = length;
        } else {
            segment.length = normalizedLength(segment.p3 - segment.p0);
        }
        contour->length += segment.length;
        contour->segments.append(segment);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            contour = nullptr;
            current = e;
            break;
        case QPainterPath::LineToElement:
            // A line's control points are just its two ends; only curves read them.
            addSegment({ current, current, QPointF(e), QPointF(e), false, 0, 0, {} });
            current = e;
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount()) {
                return; // malformed path: a curve without its data points
            }
            const QPointF c1 = e;
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF end = path.elementAt(i + 2);
            addSegment({ current, c1, c2, end, true, 0, 0, {} });
            current = end;
            // Skips the two data elements just used; the loop's own step then moves to the next
            // element.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

qreal PathMeasure::contourLength(qsizetype contour) const
{
    return contour >= 0 && contour < m_contours.size() ? m_contours[contour].length : 0;
}

qreal PathMeasure::totalLength() const
{
    qreal total = 0;
    for (const Contour &c : m_contours) {
        total += c.length;
    }
    return total;
}

qreal PathMeasure::parameterAt(const Segment &segment, qreal distance)
{
    // Avoids dividing by a zero length.
    if (segment.length <= 0) {
        return 0;
    }
    const qreal local = qBound(0.0, distance - segment.start, segment.length);
    if (!segment.curve) {
        return local / segment.length;
    }
    // The first table entry not below the distance, then linear between the two samples.
    const QList<qreal> &table = segment.table;
    auto it = std::lower_bound(table.begin(), table.end(), local);
    // Kept at 1 or more so that `index - 1` exists, even at distance 0. If entry 9 is 20 and entry
    // 10 is 22, a local distance of 21 gives (9 + 0.5) / 64, about 0.148.
    const qsizetype index = qBound<qsizetype>(1, it - table.begin(), table.size() - 1);
    const qreal before = table[index - 1];
    const qreal after = table[index];
    const qreal within = after > before ? (local - before) / (after - before) : 0;
    return (index - 1 + within) / (table.size() - 1);
}

void PathMeasure::appendPart(
    QPainterPath &out, const Segment &segment, qreal t0, qreal t1, bool moveFirst)
{
    if (!segment.curve) {
        const QPointF a = segment.p0 + (segment.p3 - segment.p0) * t0;
        const QPointF b = segment.p0 + (segment.p3 - segment.p0) * t1;
        if (moveFirst) {
            out.moveTo(a);
        }
        out.lineTo(b);
        return;
    }
    const auto part = cubicPart(segment.p0, segment.c1, segment.c2, segment.p3, t0, t1);
    // Without the move, the part continues from where `out` ends, which keeps neighbouring
    // segments joined.
    if (moveFirst) {
        out.moveTo(part[0]);
    }
    out.cubicTo(part[1], part[2], part[3]);
}

QPainterPath PathMeasure::extractContour(qsizetype index, qreal from, qreal to) const
{
    QPainterPath out;
    if (index < 0 || index >= m_contours.size()) {
        return out;
    }
    const Contour &contour = m_contours[index];
    from = qMax(0.0, from);
    to = qMin(contour.length, to);
    if (to <= from) {
        return out;
    }
    bool first = true;
    for (const Segment &segment : contour.segments) {
        const qreal segmentEnd = segment.start + segment.length;
        if (segmentEnd < from || segment.start > to || segment.length <= 0) {
            continue;
        }
        const qreal t0 = parameterAt(segment, qMax(from, segment.start));
        const qreal t1 = parameterAt(segment, qMin(to, segmentEnd));
        // A segment that only touches the range at its end gives an empty part. As the first one
        // it is still used, because it places the starting point: with two lines of 10 and a range
        // of 10 to 15, the first line supplies the move to 10.
        if (t1 <= t0 && !first) {
            continue;
        }
        appendPart(out, segment, t0, t1, first);
        first = false;
    }
    return out;
}

QPainterPath PathMeasure::extract(qreal from, qreal to) const
{
    QPainterPath out;
    qreal offset = 0;
    for (qsizetype i = 0; i < m_contours.size(); ++i) {
        const qreal length = m_contours[i].length;
        if (to > offset && from < offset + length) {
            // The range is shifted into the contour's own distances and trimmed there. With
            // contours of 100 and 50, a range of 80 to 120 takes 80 to 100 of the first and 0 to
            // 20 of the second.
            out.addPath(extractContour(i, from - offset, to - offset));
        }
        offset += length;
    }
    return out;
}

const PathMeasure::Segment *PathMeasure::segmentAt(const Contour &contour, qreal distance) const
{
    // A distance past the end gives the last segment, and one on a joint gives the earlier of the
    // two. The result is null only for a contour without segments, which the callers rule out
    // first.
    const Segment *found = nullptr;
    for (const Segment &segment : contour.segments) {
        found = &segment;
        if (distance <= segment.start + segment.length) {
            break;
        }
    }
    return found;
}

QPointF PathMeasure::pointAt(qsizetype index, qreal distance) const
{
    if (index < 0 || index >= m_contours.size() || m_contours[index].segments.isEmpty()) {
        return {};
    }
    const Segment *segment = segmentAt(m_contours[index], distance);
    const qreal t = parameterAt(*segment, distance);
    if (!segment->curve) {
        return segment->p0 + (segment->p3 - segment->p0) * t;
    }
    return cubicPoint(segment->p0, segment->c1, segment->c2, segment->p3, t);
}

QPointF PathMeasure::tangentAt(qsizetype index, qreal distance) const
{
    if (index < 0 || index >= m_contours.size() || m_contours[index].segments.isEmpty()) {
        return {};
    }
    const Segment *segment = segmentAt(m_contours[index], distance);
    QPointF d = segment->curve ? cubicDerivative(segment->p0, segment->c1, segment->c2, segment->p3,
                    parameterAt(*segment, distance))
                               : segment->p3 - segment->p0;
    const qreal length = normalizedLength(d);
    // A zero derivative has no direction, so the tangent falls back to pointing right.
    return length > 0 ? d / length : QPointF(1, 0);
}

} // namespace korvane
