#pragma once

#include "canvas/sketch_selection.h"

#include <optional>

namespace korvane {

// What the canvas grabbed when a drag began.
struct ViewerEditDragTarget
{
    SketchSelection selection;
    // Lines only: true drags the start, false the end, absent the whole line.
    std::optional<bool> startHandle;
    // Areas only: the dragged vertex; absent or out of range drags the whole area.
    std::optional<int> vertexIndex;

    bool operator==(const ViewerEditDragTarget &) const = default;
};

} // namespace korvane
