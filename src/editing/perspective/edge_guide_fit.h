#pragma once

#include "editing/perspective/edge_lines.h"

#include <QPointF>

#include <optional>
#include <utility>

namespace korvane {

// A segment in normalized photo coordinates.
struct NormalizedSegment
{
    QPointF start;
    QPointF end;

    bool operator==(const NormalizedSegment &) const = default;
};

// Snaps a roughly drawn segment onto the strongest straight contrast line in a narrow band
// along it (within 12 degrees of it), in an analysis image of at most 1200 px a side. None
// when the image or the segment is too small, or no clear edge runs along most of it.
// The result still has to pass the guide's own check.
std::optional<NormalizedSegment> fitEdgeGuide(
    const AnalysisImage &image, const NormalizedSegment &guide);

} // namespace korvane
