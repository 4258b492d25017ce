/*
 * Answers the workspace's floor-plan questions by calling the viewer's own floor-plan functions
 * and copying the results into the workspace's types. The class holds no fields, so captures and
 * ids come in with each call. Canvas markers and marker links both start from the plan's marker
 * projection, whose doors are matched with the available captures to find the linked photos.
 */
#include "floorplans/workspace/viewer_workspace_floor_plans.h"

#include "floorplans/overlays/viewer_floor_plan_overlay_layer.h"
#include "floorplans/viewer_floor_plan_context.h"
#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "floorplans/views/viewer_floor_plan_targets.h"
#include "floorplans/workspace/viewer_workspace_floor_plan_overlay.h"
#include "markers/viewer_tarnel_anchor_photos.h"

namespace korvane {

QList<WorkspaceFloorPlanContext> ViewerWorkspaceFloorPlans::contexts(const KorvaneCapture &capture,
    const QList<KorvaneCapture> &available,
    const QHash<QString, QSet<QString>> &visibleLayerIds) const
{
    // The workspace knows where each plan's image lies and fills that in itself.
    QList<ViewerCapture> captures;
    captures.reserve(available.size());
    for (const KorvaneCapture &candidate : available) {
        // Only the capture is set; the other fields of the wrapper keep their defaults.
        captures << ViewerCapture{ .capture = candidate };
    }
    QList<WorkspaceFloorPlanContext> contexts;
    for (const ViewerFloorPlanContext &resolved :
        resolveViewerFloorPlanContexts(capture, captures, visibleLayerIds)) {
        WorkspaceFloorPlanContext context;
        context.floorPlan = resolved.floorPlan.capture;
        for (const ViewerFloorPlanAnchor &anchor : resolved.anchors) {
            context.anchors << WorkspaceFloorPlanAnchor{ anchor.id, anchor.label, anchor.position };
        }
        context.linksMeasurement = resolved.linksMeasurement;
        // The label is worked out here, so the workspace receives the finished value and needs
        // nothing from the viewer's context.
        context.connectionLabel = resolved.connectionLabel();
        contexts << context;
    }
    return contexts;
}

QHash<QString, QStringList> ViewerWorkspaceFloorPlans::photoCaptureIds(
    const QList<KorvaneCapture> &available, const KorvaneCapture &floorPlan) const
{
    return viewerFloorPlanPhotoCaptureIds(available, floorPlan);
}

WorkspaceFloorPlanOverlay *ViewerWorkspaceFloorPlans::makeOverlay(QWidget *parent) const
{
    return new ViewerWorkspaceFloorPlanOverlay(parent);
}

WorkspaceCanvasMarkers ViewerWorkspaceFloorPlans::canvasMarkers(const KorvaneCapture &capture,
    const QList<KorvaneCapture> &available, const QSet<QString> &measuredAnchorIds) const
{
    WorkspaceCanvasMarkers markers;
    // A capture that is not a floor plan gets empty markers, before any projection is made.
    if (capture.kind != KorvaneCaptureKind::floorPlan) {
        return markers;
    }
    // One projection serves both the markers and the photo links below, so the two describe the
    // same doors.
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(capture);
    markers.markers = viewerFloorPlanLinkMarkers(
        *projection, QSizeF(double(capture.imageWidth), double(capture.imageHeight)));
    const QHash<QString, QStringList> linked =
        viewerTarnelAnchorPhotoCaptureIds(available, capture, projection->doors);
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        // Turning the list into a set drops order and repeats: photos a, b, a for one anchor
        // become the set of a and b.
        markers.anchorPhotoCaptureIds.insert(it.key(), QSet<QString>(it->cbegin(), it->cend()));
    }
    markers.overlays = ViewerFloorPlanOverlayLayer::forCapture(capture, measuredAnchorIds);
    return markers;
}

FloorPlanMarkerLinks ViewerWorkspaceFloorPlans::markerLinks() const
{
    return viewerFloorPlanMarkerLinks();
}

FloorPlanMarkerLinks viewerFloorPlanMarkerLinks()
{
    // Neither lambda captures anything, so the links can outlive whoever asked for them.
    return {
        .projectedMarkers =
            [](const KorvaneCapture &floorPlan) {
                // The lambda returns by value, so the doors are copied before the temporary
                // projection handle is released.
                return projectViewerFloorPlanMarkers(floorPlan)->doors;
            },
        .anchorPhotoCaptureIds =
            [](const QList<KorvaneCapture> &captures, const KorvaneCapture &floorPlan) {
                // The projection stays alive while its doors are read.
                const SharedFloorPlanMarkerProjection projection =
                    projectViewerFloorPlanMarkers(floorPlan);
                return viewerTarnelAnchorPhotoCaptureIds(captures, floorPlan, projection->doors);
            },
    };
}

} // namespace korvane
