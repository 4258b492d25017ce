#pragma once

#include "canvas/floor_plan_overlay_layer.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>
#include <QSet>

namespace korvane {

// The door, measure and stairs markers of a floor plan as screen elements over `plan`, in
// stacking order: caption leaders, then each marker's badge ("viewer-tarnel-door-<id>",
// announced as "Vrata", "Izmera" or "Stopnice" and its label, measure markers with whether
// measurements are entered) followed by the green check of a measured measure marker
// ("viewer-tarnel-measured-check-<id>"), then every door's caption
// ("viewer-tarnel-door-caption-<id>"), so captions lie above all badges. Only measure markers
// are looked up in `measuredIds`. An unusable plan rectangle gives no elements (a mini map
// being laid out passes 0 by 0).
QList<PlanOverlayElement> buildViewerTarnelDoorOverlays(
    const QRectF &plan, const QList<ViewerTarnelDoor> &markers, const QSet<QString> &measuredIds);

} // namespace korvane
