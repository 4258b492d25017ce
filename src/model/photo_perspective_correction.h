#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/normalized_point.h"

#include <array>

namespace korvane {

// A perspective correction applied to a capture's image: the four corners, on the source
// photo, of the area that the corrected image shows, in the order top-left, top-right,
// bottom-right, bottom-left.
struct PhotoPerspectiveCorrection
{
    NormalizedPoint topLeft;
    NormalizedPoint topRight{ 1, 0 };
    NormalizedPoint bottomRight{ 1, 1 };
    NormalizedPoint bottomLeft{ 0, 1 };
    Instant appliedAt;

    // Equal corners and the same moment of appliedAt (local or UTC alike).
    bool operator==(const PhotoPerspectiveCorrection &other) const;

    std::array<NormalizedPoint, 4> corners() const
    {
        return { topLeft, topRight, bottomRight, bottomLeft };
    }
    // Area of the quadrilateral as a fraction of the photo.
    double normalizedArea() const;
    // The point of the source photo shown at (x, y) of the corrected image; x and y are
    // fractions of the corrected image, clamped to 0..1 first.
    NormalizedPoint sourcePointAt(double x, double y) const;

    // Corners within the photo ("Normalized coordinates must be finite values between 0 and
    // 1."), forming a strictly convex quadrilateral of at least a hundredth of the photo
    // ("Perspective corners must form a valid quadrilateral.").
    void validate() const;

    // Reads, holding the time in local time, then validates.
    static PhotoPerspectiveCorrection fromJson(const Json &value);
    Json toJson() const;
};

size_t qHash(const PhotoPerspectiveCorrection &correction, size_t seed = 0);

} // namespace korvane
