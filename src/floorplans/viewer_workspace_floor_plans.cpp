/*
 * Supplies the photo view with a plan's link markers, its overlays and the photos linked to each
 * marker. Both methods pass the doors of the merged projection to the same photo lookup, so for
 * the same captures they agree on which photos belong to which marker.
 */
#include "floorplans/viewer_workspace_floor_plans.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "floorplans/viewer_floor_plan_overlay_layer.h"
#include "markers/viewer_tarnel_anchor_photos.h"

namespace korvane {

QHash<QString, QStringList> ViewerWorkspaceFloorPlans::photoCaptureIds(
    const QList<KorvaneCapture> &available, const KorvaneCapture &floorPlan) const
{
    return viewerTarnelAnchorPhotoCaptureIds(
        available, floorPlan, projectViewerFloorPlanMarkers(floorPlan)->doors);
}

WorkspaceCanvasMarkers ViewerWorkspaceFloorPlans::canvasMarkers(const KorvaneCapture &capture,
    const QList<KorvaneCapture> &available, const QSet<QString> &measuredAnchorIds) const
{
    WorkspaceCanvasMarkers markers;
    if (capture.kind != KorvaneCaptureKind::floorPlan) {
        return markers;
    }
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(capture);
    markers.markers = viewerFloorPlanLinkMarkers(
        *projection, QSizeF(double(capture.imageWidth), double(capture.imageHeight)));
    const QHash<QString, QStringList> linked =
        viewerTarnelAnchorPhotoCaptureIds(available, capture, projection->doors);
    // The lists become sets here, so the order of the photo ids is lost; a caller that needs it
    // must use photoCaptureIds.
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        markers.anchorPhotoCaptureIds.insert(it.key(), QSet<QString>(it->cbegin(), it->cend()));
    }
    markers.overlays = ViewerFloorPlanOverlayLayer::forCapture(capture, measuredAnchorIds);
    return markers;
}

} // namespace korvane
