/*
 * Maps points of a corrected image back onto the source photo and reads, checks, compares and
 * writes the four corners behind that mapping. A lookup goes from the corners through a projective
 * transform that is rebuilt on each call, so nothing is cached that could go stale when a corner
 * changes. The lookup does not check the corners itself: it counts on a convex quadrilateral,
 * which validate() establishes and fromJson() enforces before handing out a correction.
 */
#include "model/photo_perspective_correction.h"

#include "base/failure.h"
#include "model/record_json_p.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace korvane {

using namespace recordjson;

namespace {

// Turn values within this of zero count as collinear corners.
constexpr double kMinTurn = 0.00001;
// A correction must keep at least a hundredth of the photo.
constexpr double kMinNormalizedArea = 0.01;
constexpr double kEpsilon = 0.000000001;

// The projective mapping of the unit square onto a quadrilateral: (0,0) to the top-left,
// (1,0) to the top-right, (1,1) to the bottom-right and (0,1) to the bottom-left corner.
struct ProjectiveTransform
{
    // The defaults are the identity. While g and h stay 0, the divisor in map() is 1 and the
    // mapping is affine.
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0, g = 0, h = 0;

    static ProjectiveTransform fromQuadrilateral(const std::array<NormalizedPoint, 4> &corners)
    {
        const auto [x0, y0] = corners[0];
        const auto [x1, y1] = corners[1];
        const auto [x2, y2] = corners[2];
        const auto [x3, y3] = corners[3];
        ProjectiveTransform t;
        const double sx = x0 - x1 + x2 - x3;
        const double sy = y0 - y1 + y2 - y3;
        // A parallelogram needs no perspective terms.
        if (std::abs(sx) > kEpsilon || std::abs(sy) > kEpsilon) {
            const double dx1 = x1 - x2;
            const double dx2 = x3 - x2;
            const double dy1 = y1 - y2;
            const double dy2 = y3 - y2;
            const double den = dx1 * dy2 - dx2 * dy1;
            // den is, up to its sign, the turn at the bottom-right corner, so corners that pass
            // isStrictlyConvex() get past this test. For others g and h stay 0, which avoids
            // dividing by almost nothing.
            if (std::abs(den) > kEpsilon) {
                t.g = (sx * dy2 - dx2 * sy) / den;
                t.h = (dx1 * sy - sx * dy1) / den;
            }
        }
        // Solved from the corner conditions: (1,0) must land on x1, so (a + c) / (g + 1) = x1
        // gives a. Corners (0.2,0), (0.8,0), (1,1), (0,1) give g = 0 and h = -0.4, and the centre
        // (0.5,0.5) maps to (0.5,0.375), where the diagonals cross.
        t.a = x1 - x0 + t.g * x1;
        t.b = x3 - x0 + t.h * x3;
        t.c = x0;
        t.d = y1 - y0 + t.g * y1;
        t.e = y3 - y0 + t.h * y3;
        t.f = y0;
        return t;
    }

    NormalizedPoint map(double u, double v) const
    {
        const double w = g * u + h * v + 1;
        return { (a * u + b * v + c) / w, (d * u + e * v + f) / w };
    }
};

// Walks the corners in order and takes the cross product of each pair of successive edges. Four
// turns of one sign mean convex, in either direction of travel; crossed edges give mixed signs,
// and a nearly straight corner counts for neither side.
bool isStrictlyConvex(const std::array<NormalizedPoint, 4> &p)
{
    int positive = 0;
    int negative = 0;
    for (size_t i = 0; i < 4; ++i) {
        const NormalizedPoint &a = p[i];
        const NormalizedPoint &b = p[(i + 1) % 4];
        const NormalizedPoint &c = p[(i + 2) % 4];
        const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        positive += turn > kMinTurn;
        negative += turn < -kMinTurn;
    }
    return positive == 4 || negative == 4;
}

} // namespace

bool PhotoPerspectiveCorrection::operator==(const PhotoPerspectiveCorrection &other) const
{
    return corners() == other.corners() && appliedAt.isSameMoment(other.appliedAt);
}

double PhotoPerspectiveCorrection::normalizedArea() const
{
    const auto p = corners();
    double sum = 0;
    for (size_t i = 0; i < 4; ++i) {
        sum += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
    }
    return std::abs(sum) / 2;
}

NormalizedPoint PhotoPerspectiveCorrection::sourcePointAt(double x, double y) const
{
    return ProjectiveTransform::fromQuadrilateral(corners()).map(
        std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
}

void PhotoPerspectiveCorrection::validate() const
{
    // Corners go first, so a coordinate out of range is reported as such and not as a bad shape.
    for (const NormalizedPoint &corner : corners()) {
        corner.validate();
    }
    // Convexity alone lets slivers through: a 0.1 by 0.05 rectangle has clear turns but an area of
    // 0.005. The negated >= also refuses an area that is NaN.
    if (!isStrictlyConvex(corners()) || !(normalizedArea() >= kMinNormalizedArea)) {
        throw FormatException(
            QStringLiteral("Perspective corners must form a valid quadrilateral."));
    }
}

PhotoPerspectiveCorrection PhotoPerspectiveCorrection::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A perspective correction");
    const auto corner = [&](const char *key) {
        const Json *point = member(object, key);
        // A missing corner is handed on as a JSON null, which leaves the decision about it to
        // NormalizedPoint::fromJson().
        return NormalizedPoint::fromJson(point != nullptr ? *point : Json());
    };
    PhotoPerspectiveCorrection correction{ corner("topLeft"), corner("topRight"),
        corner("bottomRight"), corner("bottomLeft"), requiredTime(object, "appliedAt").toLocal() };
    correction.validate();
    return correction;
}

Json PhotoPerspectiveCorrection::toJson() const
{
    return { { "topLeft", topLeft.toJson() }, { "topRight", topRight.toJson() },
        { "bottomRight", bottomRight.toJson() }, { "bottomLeft", bottomLeft.toJson() },
        { "appliedAt", timeJson(appliedAt) } };
}

size_t qHash(const PhotoPerspectiveCorrection &correction, size_t seed)
{
    const PhotoPerspectiveCorrection &c = correction;
    // Hashes the moment and not whether it is held as local or UTC time, in step with operator==,
    // so that equal corrections get equal hashes.
    return qHashMulti(seed, c.topLeft.x, c.topLeft.y, c.topRight.x, c.topRight.y, c.bottomRight.x,
        c.bottomRight.y, c.bottomLeft.x, c.bottomLeft.y, c.appliedAt.microsecondsSinceEpoch);
}

} // namespace korvane
