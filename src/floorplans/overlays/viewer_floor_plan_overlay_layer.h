#pragma once

#include "canvas/floor_plan_overlay_layer.h"
#include "canvas/prepared_photo_links.h"
#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "model/tarnel_text_notes.h"

#include <QSet>

#include <memory>
#include <optional>

namespace korvane {

// The overlays of one floor-plan capture, from its marker projection: room badges with the
// capture's text notes when it has a room-anchor list, then its door, measure and stairs
// markers (with the measured ones checked) when it has any. The photo view, its mini map and
// thumbnails ask it for the elements of their plan rectangle; the last layout is kept, so a
// repaint at the same size lays nothing out again.
class ViewerFloorPlanOverlayLayer : public FloorPlanOverlayLayer
{
public:
    ViewerFloorPlanOverlayLayer(const KorvaneCapture &capture, QSet<QString> measuredIds);

    // The layer of `capture`; none when it has nothing to lay over its image (a photo, or a
    // plan without room anchors and markers).
    static std::shared_ptr<const ViewerFloorPlanOverlayLayer> forCapture(
        const KorvaneCapture &capture, QSet<QString> measuredIds);

    QList<PlanOverlayElement> elements(const QRectF &planRect) const override;

    const ViewerFloorPlanMarkerProjection &projection() const { return m_projection; }

private:
    ViewerFloorPlanMarkerProjection m_projection;
    std::optional<TarnelTextNotes> m_notes;
    QSet<QString> m_measuredIds;
    mutable std::optional<QRectF> m_laidOutFor;
    mutable QList<PlanOverlayElement> m_laidOut;
};

// The markers of a floor plan as the photo view hit-tests and opens them, in the plan image's
// source frame (`imageSize`): centres and scales of the marker anchors, the survey photos,
// whether the plan's edits touched them, and each door's caption badge from the one caption
// layout. Empty for a capture without markers or an image without area.
QList<FloorPlanLinkMarker> viewerFloorPlanLinkMarkers(
    const ViewerFloorPlanMarkerProjection &projection, const QSizeF &imageSize);

} // namespace korvane
