#pragma once

#include "editing/perspective/edge_lines.h"

#include <QPointF>

#include <array>
#include <optional>
#include <vector>

namespace korvane {

// From detected lines to suggested corners, in pixels of the analysis image (w x h); only the
// final corners are normalized. Two ways: the vanishing directions of the vertical and the
// horizontal lines (rectifiedCrop), or the surface framed by the strongest lines around the
// centre (surfaceQuadrilateral).

// A homogeneous point (z = 1), direction (z = 0) or line.
struct HomogeneousPoint
{
    double x = 0;
    double y = 0;
    double z = 0;

    HomogeneousPoint cross(const HomogeneousPoint &other) const;
    HomogeneousPoint scaled(double factor) const;
    double dot(const HomogeneousPoint &other) const
    {
        return x * other.x + y * other.y + z * other.z;
    }
};

struct VanishingDirection
{
    HomogeneousPoint point; // z = 1 for a finite meeting point, z = 0 for a direction
    double confidence = 0;

    bool isFinite() const { return point.z != 0; }
};

// A 3 x 3 projective matrix given by its rows.
struct ProjectiveMatrix
{
    std::array<HomogeneousPoint, 3> rows;

    std::optional<QPointF> map(QPointF point) const;
    std::optional<ProjectiveMatrix> inverse() const;
};

// Normalized corners: top-left, top-right, bottom-right, bottom-left.
using NormalizedCorners = std::array<QPointF, 4>;

std::optional<QPointF> lineIntersection(const DetectedLine &first, const DetectedLine &second);
std::optional<QPointF> leastSquaresIntersection(const std::vector<DetectedLine> &lines);

// Where the lines of one family meet (finite), or their common direction (at infinity).
VanishingDirection estimateVanishingDirection(
    const std::vector<DetectedLine> &lines, int width, int height, bool vertical);

// The largest upright box of the view that makes both directions parallel to the axes,
// mapped back into the photo.
std::optional<NormalizedCorners> rectifiedCrop(const HomogeneousPoint &horizontal,
    const HomogeneousPoint &vertical, int width, int height, bool ultraWide);

// The crossings of the strongest left, right, top and bottom lines around the centre.
std::optional<NormalizedCorners> surfaceQuadrilateral(const std::vector<DetectedLine> &verticals,
    const std::vector<DetectedLine> &horizontals, int width, int height);

double quadArea(const NormalizedCorners &corners);
// Convex, consistently ordered and of a normalized area of at least 0.08.
bool isValidQuad(const NormalizedCorners &corners);
// The score of a surface suggestion from its area and the number of lines offered.
double surfaceScore(const NormalizedCorners &corners, int lineCount);

} // namespace korvane
