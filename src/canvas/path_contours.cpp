/*
 * Breaks a painter path into polylines with known lengths, so that stretches of them can be
 * addressed by distance from the start. contourDashes yields distance pairs in the form that
 * extractContourPart takes to cut out the matching points.
 */
#include "canvas/path_contours.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

PathContour contourOf(const QPolygonF &polygon)
{
    PathContour contour;
    contour.points = polygon;
    contour.isClosed = polygon.size() > 2 && polygon.isClosed();
    for (qsizetype i = 1; i < polygon.size(); ++i) {
        contour.length += QLineF(polygon[i - 1], polygon[i]).length();
    }
    return contour;
}

} // namespace

std::vector<PathContour> pathContours(const QPainterPath &path)
{
    std::vector<PathContour> contours;
    // Curves arrive flattened to line segments, so lengths are those of the polyline. Subpaths of
    // a single point have no length and are dropped.
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        if (polygon.size() >= 2) {
            contours.push_back(contourOf(polygon));
        }
    }
    return contours;
}

QPolygonF extractContourPart(const PathContour &contour, double from, double to)
{
    from = std::clamp(from, 0.0, contour.length);
    to = std::clamp(to, 0.0, contour.length);
    QPolygonF part;
    if (to <= from) {
        return part;
    }
    double walked = 0;
    for (qsizetype i = 1; i < contour.points.size(); ++i) {
        const QLineF segment(contour.points[i - 1], contour.points[i]);
        const double length = segment.length();
        const double segmentEnd = walked + length;
        // For points (0,0), (10,0), (10,10) and the range 5 to 15, this yields (5,0), (10,0),
        // (10,5). Zero-length segments are skipped to avoid dividing by zero, and a start exactly
        // on a vertex waits for the next segment, so that point is not added twice.
        if (segmentEnd > from && length > 0) {
            if (part.isEmpty()) {
                part << segment.pointAt((from - walked) / length);
            }
            if (segmentEnd >= to) {
                part << segment.pointAt((to - walked) / length);
                return part;
            }
            part << segment.p2();
        }
        walked = segmentEnd;
    }
    return part;
}

std::vector<std::pair<double, double>> contourDashes(const PathContour &contour, double period)
{
    std::vector<std::pair<double, double>> dashes;
    // Written as negations so that NaN is rejected as well.
    if (!(period > 0) || !(contour.length > 0)) {
        return dashes;
    }
    // A closed contour gets a whole number of periods so its dashes meet evenly at the seam;
    // counting them keeps rounding from adding a sliver of a dash at the end.
    double count = std::ceil(contour.length / period);
    if (contour.isClosed) {
        // Length 100 with period 12 gives 8 periods of 12.5; a small loop still gets four. An open
        // contour of that length keeps period 12 and gets 9 dashes, the last cut from 96 to 103
        // down to 96 to 100.
        count = std::max(std::round(contour.length / period), 4.0);
        period = contour.length / count;
    }
    const double dash = period * 7 / 12;
    for (int k = 0; k < count; ++k) {
        const double start = k * period;
        dashes.emplace_back(start, std::min(start + dash, contour.length));
    }
    return dashes;
}

} // namespace korvane
