#include "editing/perspective/photo_edge_guide.h"

#include "base/failure.h"

namespace korvane {

namespace {

// A guide shorter than 0.02 of the photo gives no reliable direction.
constexpr double kMinimumSquaredLength = 4e-4;

} // namespace

void PhotoEdgeGuide::validate() const
{
    start.validate();
    end.validate();
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    if (dx * dx + dy * dy < kMinimumSquaredLength) {
        throw FormatException(QStringLiteral("Označi daljši del roba z dvema različnima točkama."));
    }
}

} // namespace korvane
