/*
 * Connects the view's inputs and geometry with the hit tests for photo links. A viewport point is
 * turned into a normalized photo point and then into a source-frame point, the frame in which the
 * tests compare. Floor-plan links are prepared anew on each call, so they follow the current
 * inputs.
 */
#include "canvas/photo_link_lookup.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/viewer_canvas_inputs.h"

namespace korvane {

std::optional<SketchMarker> photoLinkUnder(
    const KorvaneViewerCanvasInputs &inputs, const CanvasViewGeometry &view, const QPointF &viewPos)
{
    if (!view.viewportRect().contains(viewPos)) {
        return std::nullopt;
    }
    const std::optional<NormalizedPoint> point = view.normalizedPointAt(viewPos);
    if (!point) {
        return std::nullopt;
    }
    const MeasurementDocument &document = shownDocument(inputs);
    const std::optional<int> index =
        photoLinkMarkerAt(document, inputs.captureId, inputs.availableCaptureIds,
            view.sourcePointOf(*point), view.sourceSize, view.scale(), view.markerViewportScale());
    if (!index) {
        return std::nullopt;
    }
    // The caller gets a copy, which stays valid when the document changes later.
    return document.markers[static_cast<size_t>(*index)];
}

QList<PreparedPhotoLink> preparedPhotoLinksOf(const KorvaneViewerCanvasInputs &inputs,
    bool includeUnlinked, const std::optional<QString> &target)
{
    // Both the hit test and the searches by target build their query here, so they agree on which
    // captures count as available.
    PreparedPhotoLinkQuery query;
    query.shownCaptureId = inputs.captureId;
    query.availableCaptureIds = inputs.availableCaptureIds;
    query.anchorPhotoCaptureIds = inputs.anchorPhotoCaptureIds;
    query.includeUnlinked = includeUnlinked;
    query.targetCaptureId = target;
    return preparedPhotoLinks(inputs.floorPlanMarkers, query);
}

std::optional<PreparedPhotoLink> preparedPhotoLinkUnder(const KorvaneViewerCanvasInputs &inputs,
    const CanvasViewGeometry &view, const QPointF &viewPos, bool includeUnlinked)
{
    const std::optional<NormalizedPoint> point = view.normalizedPointAt(viewPos);
    // Both checks are needed: a point can lie on the photo but outside the visible viewport.
    if (!point || !view.viewportRect().contains(viewPos)) {
        return std::nullopt;
    }
    return preparedPhotoLinkAt(
        preparedPhotoLinksOf(inputs, includeUnlinked), view.sourcePointOf(*point), view.scale());
}

} // namespace korvane
