#pragma once

namespace korvane {

// The kinds of element of a measurement document.
enum class SketchElementKind { line, area, marker, text };

// The selected element: its kind and its index in the document's whole list of that kind
// (never an index within a layer).
struct SketchSelection
{
    SketchElementKind kind = SketchElementKind::line;
    int index = 0;

    bool operator==(const SketchSelection &) const = default;
};

} // namespace korvane
