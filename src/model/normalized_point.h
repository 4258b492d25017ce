#pragma once

#include "base/json.h"

namespace korvane {

// A point on a photo as fractions of its size: origin at the top left, x along the width,
// y along the height, both 0..1 in a valid point.
struct NormalizedPoint
{
    double x = 0;
    double y = 0;

    bool operator==(const NormalizedPoint &) const = default;

    // Throws FormatException unless both coordinates are finite and within 0..1.
    void validate() const;

    // Each coordinate clamped to 0..1.
    NormalizedPoint clamped() const;

    // Reads {"x", "y"} and checks the point.
    static NormalizedPoint fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
