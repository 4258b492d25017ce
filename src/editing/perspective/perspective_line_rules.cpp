/*
 * Decides which measurement lines a perspective alignment may turn and whether a line counts as
 * horizontal or vertical. The scope test adds the selection to the editability test, so selecting
 * a line never makes a locked or hidden one eligible.
 */
#include "editing/perspective/perspective_line_rules.h"

#include "model/measurement_document.h"

#include <cmath>

namespace korvane {

bool isPerspectiveEditableLine(const MeasurementDocument &document, const MeasurementLine &line,
    const QSet<QString> &hiddenLineIds)
{
    // An end without a node id cannot block its line.
    auto isLockedNode = [&](const std::optional<QString> &nodeId) {
        return nodeId && document.lockedNodeIds.count(*nodeId) > 0;
    };
    return !hiddenLineIds.contains(line.id) && !line.isLocked && line.isVisible
        && document.isLayerVisible(line.layerId) && !document.isLayerLocked(line.layerId)
        && !isLockedNode(line.startNodeId) && !isLockedNode(line.endNodeId);
}

bool isPerspectiveLineInScope(const MeasurementDocument &document, const MeasurementLine &line,
    const QSet<QString> &hiddenLineIds, const std::optional<QString> &selectedLineId)
{
    return (!selectedLineId || *selectedLineId == line.id)
        && isPerspectiveEditableLine(document, line, hiddenLineIds);
}

PhotoEdgeAxis photoEdgeAxisOf(const MeasurementLine &line, int imageWidth, int imageHeight)
{
    // Fractions are scaled to pixels before comparing: on a 4000 by 1000 photo, 0.1 across is 400
    // px and 0.2 down is 200 px, so the line is horizontal.
    const double dx = (line.end.x - line.start.x) * imageWidth;
    const double dy = (line.end.y - line.start.y) * imageHeight;
    return std::abs(dx) >= std::abs(dy) ? PhotoEdgeAxis::horizontal : PhotoEdgeAxis::vertical;
}

} // namespace korvane
