#pragma once

#include "model/tarnel_room_anchor.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>

#include <functional>
#include <optional>

namespace korvane {

struct KorvaneCapture;

// The floor-plan markers an export draws over a plan: the sibling program's door, measure and
// stairs markers, and the room anchor list (absent: no room badges and no text notes).
struct ViewerExportPlanMarkers
{
    QList<ViewerTarnelDoor> doors;
    std::optional<QList<TarnelRoomAnchor>> roomAnchors;
};

// Works out a capture's plan markers after the plan's own edits. The floor-plan code, which
// comes after the workspace, gives the real one; without it nothing is drawn over plans.
using ViewerExportMarkerProjector = std::function<ViewerExportPlanMarkers(const KorvaneCapture &)>;

} // namespace korvane
