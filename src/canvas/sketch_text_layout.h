#pragma once

#include "canvas/sketch_canvas.h"

namespace korvane {

// The font of the document's labels ("SourceSansPro", falling back to the system's sans
// serif where it is not installed) at a size in logical pixels and a weight of 100..900.
QFont sketchLabelFont(double pixelSize, int weight);

// The Material Icons font at a size in logical pixels, for marker glyphs.
QFont sketchIconFont(double pixelSize);

// Lays out `text` left to right in lines no wider than `maxWidth`, breaking at line feeds
// and, where a line is too long, between words (inside a word when it must). At most
// `maxLines` lines are kept; when text is cut, the last kept line ends with "…". The width
// is the natural width of the widest line, at most `maxWidth`.
LaidOutText layoutSketchText(const QString &text, const QFont &font, double maxWidth, int maxLines);

// layoutSketchText in sketchLabelFont(pixelSize, weight), remembered per thread: the painter
// is rebuilt for every frame and lays out the same labels again, and shaping them is most
// of its own work.
LaidOutText layoutSketchLabel(
    const QString &text, double pixelSize, int weight, double maxWidth, int maxLines);

} // namespace korvane
