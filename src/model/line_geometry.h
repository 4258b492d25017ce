#pragma once

#include "model/normalized_point.h"

namespace korvane {

struct AlignedKorvaneSegment
{
    NormalizedPoint start;
    NormalizedPoint end;

    bool operator==(const AlignedKorvaneSegment &) const = default;
};

// The drawn segment of an aligned measurement between two anchors: it runs along
// `angleRadians` (pixel space) at `offsetPixels` from the origin along its normal, with the
// offset clamped so both anchors' projections stay inside the photo where possible, and its
// end shortened so that it does not leave the photo. Width and height are raised to 1.
AlignedKorvaneSegment projectAlignedKorvane(const NormalizedPoint &startAnchor,
    const NormalizedPoint &endAnchor, double angleRadians, double offsetPixels, double photoWidth,
    double photoHeight);

} // namespace korvane
