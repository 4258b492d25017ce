/*
 * Finds a plan's measured anchors by projecting its markers and passing their doors, with the
 * available captures, to the shared rule.
 */
#include "floorplans/workspace/viewer_workspace_measured_anchors.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "markers/viewer_tarnel_anchor_photos.h"
#include "model/korvane_capture.h"

namespace korvane {

QSet<QString> ViewerWorkspaceMeasuredAnchors::measuredAnchorIds(
    const QList<KorvaneCapture> &available, const KorvaneCapture &capture) const
{
    // The projection stays alive while its markers are read.
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(capture);
    const QList<QString> ids = viewerMeasuredTarnelAnchorIds(available, capture, projection->doors);
    // The set drops the list's order and leaves a plain membership test.
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace korvane
