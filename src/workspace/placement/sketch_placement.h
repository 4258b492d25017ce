#pragma once

#include "model/normalized_point.h"

#include <optional>

namespace korvane {

struct PlacementContext;

// The clicks that add to the shown document or select its lines. Markers and text notes go
// through the edit controller active when the click came, after their dialog; the line
// selection changes the page's view in one step and brings a single selected line into view
// after the next frame.
class SketchPlacement
{
public:
    explicit SketchPlacement(PlacementContext &context);

    void placeMarker(const NormalizedPoint &point);
    void placeText(const NormalizedPoint &point);
    void selectMeasurementLine(std::optional<int> index, bool extend);

private:
    PlacementContext &m_context;
};

} // namespace korvane
