#pragma once

#include "editing/perspective/photo_edge_guide.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

struct MeasurementDocument;
struct MeasurementLine;

// Which lines a perspective alignment may turn: not hidden in the view, visible and unlocked,
// on a visible unlocked layer (an unknown layer counts as hidden and locked), and neither end
// on a locked node. With a selected line only that line is in scope.
bool isPerspectiveEditableLine(const MeasurementDocument &document, const MeasurementLine &line,
    const QSet<QString> &hiddenLineIds);
bool isPerspectiveLineInScope(const MeasurementDocument &document, const MeasurementLine &line,
    const QSet<QString> &hiddenLineIds, const std::optional<QString> &selectedLineId);

// Horizontal when the line runs at least as far across as down in photo pixels.
PhotoEdgeAxis photoEdgeAxisOf(const MeasurementLine &line, int imageWidth, int imageHeight);

} // namespace korvane
