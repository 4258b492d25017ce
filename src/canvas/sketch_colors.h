#pragma once

#include "model/measurement_enums.h"

#include <QColor>

namespace korvane {

struct SketchLayer;

// Fixed colours of the document drawing.
inline QColor sketchSelectionColor()
{
    return QColor(0xFF, 0xC8, 0x57);
} // amber
inline QColor sketchReviewColor()
{
    return QColor(0x5D, 0x5F, 0xEF);
} // indigo
inline QColor sketchLabelFillColor()
{
    return QColor(0x16, 0x20, 0x28);
}

// The opaque palette colour of a line or layer colour.
QColor sketchLineColorValue(SketchLineColor color);

// The one rule for a layer's colour (opaque): the review layer keeps indigo for its default
// purple, else a custom colour wins over the palette colour.
QColor sketchLayerColorValue(const SketchLayer &layer);

} // namespace korvane
