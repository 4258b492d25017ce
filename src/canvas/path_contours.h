#pragma once

#include <QPolygonF>

#include <vector>

class QPainterPath;

namespace korvane {

// One contour (subpath) of a path, flattened to straight segments, with its length.
struct PathContour
{
    QPolygonF points;
    bool isClosed = false; // the last point returns to the first
    double length = 0;

    bool operator==(const PathContour &) const = default;
};

// The contours of a path in order, curves flattened. Contours without a segment are left out.
std::vector<PathContour> pathContours(const QPainterPath &path);

// The part of a contour from distance `from` to distance `to` along it, both clamped to
// 0..length; empty when nothing of it remains.
QPolygonF extractContourPart(const PathContour &contour, double from, double to);

// Where the dashes of a dashed path begin and end along one contour, for a pattern period of
// `period`: a closed contour fits a whole number of periods, at least four; each dash is
// 7/12 of the period and is cut at the contour's end.
std::vector<std::pair<double, double>> contourDashes(const PathContour &contour, double period);

} // namespace korvane
