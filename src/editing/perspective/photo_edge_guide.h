#pragma once

#include "model/normalized_point.h"

namespace korvane {

// The direction class of an edge guide or of a measurement line.
enum class PhotoEdgeAxis {
    horizontal,
    vertical,
};

// A short segment the user marks on a real edge of the photo (a wall corner, the side of a
// door opening), in normalized photo coordinates. Lines of its axis are turned to its
// direction.
struct PhotoEdgeGuide
{
    PhotoEdgeAxis axis = PhotoEdgeAxis::horizontal;
    NormalizedPoint start;
    NormalizedPoint end;

    bool operator==(const PhotoEdgeGuide &) const = default;

    // Both points valid and at least 0.02 apart; otherwise FormatException (the point check's
    // message, or "Označi daljši del roba z dvema različnima točkama.").
    void validate() const;
};

} // namespace korvane
