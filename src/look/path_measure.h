#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace korvane {

// Measures a path by length and cuts parts of it out, contour by contour (each moveTo starts a
// contour). Lines are exact; cubic curves are measured through a table of arc lengths and cut
// by splitting the curve, so an extracted part is still a curve. Quadratic curves arrive as
// cubics from QPainterPath.
class PathMeasure
{
public:
    explicit PathMeasure(const QPainterPath &path);

    qsizetype contourCount() const { return m_contours.size(); }
    qreal contourLength(qsizetype contour) const;
    qreal totalLength() const;

    // The part of one contour between two distances from its start (clamped to the contour).
    // Empty when `to` is not greater than `from`.
    QPainterPath extractContour(qsizetype contour, qreal from, qreal to) const;
    // The part between two distances measured along all contours in order; each contour's
    // piece is a subpath of its own.
    QPainterPath extract(qreal from, qreal to) const;
    // Position and unit direction at a distance along one contour (clamped).
    QPointF pointAt(qsizetype contour, qreal distance) const;
    QPointF tangentAt(qsizetype contour, qreal distance) const;

private:
    struct Segment
    {
        QPointF p0, c1, c2, p3;
        bool curve = false;
        qreal start = 0; // distance of p0 from the contour's start
        qreal length = 0;
        QList<qreal> table; // arc length at t = i / (table.size() - 1), curves only
    };
    struct Contour
    {
        QList<Segment> segments;
        qreal length = 0;
    };

    static qreal parameterAt(const Segment &segment, qreal distance);
    static void appendPart(
        QPainterPath &out, const Segment &segment, qreal t0, qreal t1, bool moveFirst);
    const Segment *segmentAt(const Contour &contour, qreal distance) const;

    QList<Contour> m_contours;
};

} // namespace korvane
