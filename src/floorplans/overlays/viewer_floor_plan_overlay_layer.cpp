/*
 * Turns a floor-plan capture's marker projection into drawable overlay elements, and the same kind
 * of projection into link markers for hit-testing. A layer is built once per capture and holds its
 * own projection, notes and measured ids. Its layout step works per plan rectangle and keeps the
 * last result in mutable fields, so a const call can still write to the layer. The link markers
 * are computed separately, in image coordinates, and do not touch that kept layout.
 */
#include "floorplans/overlays/viewer_floor_plan_overlay_layer.h"

#include "markers/overlays/viewer_tarnel_door_overlays.h"
#include "markers/overlays/viewer_tarnel_room_overlays.h"
#include "markers/viewer_tarnel_marker_geometry.h"
#include "model/korvane_capture.h"

namespace korvane {

ViewerFloorPlanOverlayLayer::ViewerFloorPlanOverlayLayer(
    const KorvaneCapture &capture, QSet<QString> measuredIds)
    : m_projection(*projectViewerFloorPlanMarkers(capture))
    , m_notes(capture.tarnelTextNotes)
    , m_measuredIds(std::move(measuredIds))
{
}

std::shared_ptr<const ViewerFloorPlanOverlayLayer> ViewerFloorPlanOverlayLayer::forCapture(
    const KorvaneCapture &capture, QSet<QString> measuredIds)
{
    auto layer =
        std::make_shared<const ViewerFloorPlanOverlayLayer>(capture, std::move(measuredIds));
    // Tests whether the room-anchor list is present, not how long it is: a plan with an empty list
    // and no doors still gets a layer.
    if (!layer->m_projection.roomAnchors && layer->m_projection.doors.isEmpty()) {
        return nullptr;
    }
    return layer;
}

QList<PlanOverlayElement> ViewerFloorPlanOverlayLayer::elements(const QRectF &planRect) const
{
    // An unset rectangle equals no value, so the first call falls through and lays out.
    if (m_laidOutFor == planRect) {
        return m_laidOut;
    }
    QList<PlanOverlayElement> elements;
    // Text notes are drawn only on plans with a room-anchor list.
    if (m_projection.roomAnchors) {
        elements << buildViewerTarnelRoomOverlays(*m_projection.roomAnchors, planRect, m_notes);
    }
    if (!m_projection.doors.isEmpty()) {
        elements << buildViewerTarnelDoorOverlays(planRect, m_projection.doors, m_measuredIds);
    }
    m_laidOutFor = planRect;
    m_laidOut = elements;
    return elements;
}

QList<FloorPlanLinkMarker> viewerFloorPlanLinkMarkers(
    const ViewerFloorPlanMarkerProjection &projection, const QSizeF &imageSize)
{
    // With its origin at zero and the image's size, this rectangle makes centres and caption
    // rectangles come out in image coordinates.
    const QRectF plan(QPointF(0, 0), imageSize);
    const QList<TarnelFloorPlanDoorCaptionAnchor> anchors =
        viewerFloorPlanMarkerAnchors(projection.doors, plan);
    if (anchors.isEmpty()) {
        return {};
    }
    const auto captions = layoutTarnelDoorMarkerCaptions(projection.doors, anchors, plan);
    QList<FloorPlanLinkMarker> markers;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        // The index refers to the door list, not to the anchor's own position, and it is also the
        // key of the captions.
        const ViewerTarnelDoor &door = projection.doors[anchor.index];
        FloorPlanLinkMarker marker;
        marker.id = door.id();
        marker.center = anchor.center;
        marker.scale = anchor.scale;
        marker.surveyPhotoIds = door.photoCaptureIds();
        marker.edited = projection.editedMarkerIds.contains(marker.id);
        // A door without a caption keeps the marker's default rectangle.
        if (const auto caption = captions.constFind(anchor.index); caption != captions.constEnd()) {
            marker.captionRect = caption->rect;
        }
        markers << marker;
    }
    return markers;
}

} // namespace korvane
