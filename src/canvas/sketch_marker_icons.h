#pragma once

#include "canvas/material_icon.h"
#include "model/measurement_enums.h"

#include <QList>

#include <optional>

namespace korvane {

struct MeasurementDocument;

// The Material icon drawn for a marker symbol; none for `pin`.
std::optional<MaterialIcon> sketchMarkerIcon(SketchMarkerSymbol symbol);

// The icons of the document's markers in marker order, markers without an icon skipped: what
// an off-screen drawing must have the icon cache prepare before it paints.
QList<MaterialIcon> viewerDocumentMarkerIcons(const MeasurementDocument &document);

} // namespace korvane
