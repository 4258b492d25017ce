#pragma once

#include "base/json.h"
#include "model/tarnel_room_anchor.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

struct KorvaneCapture;

// The markers of one floor plan after the plan's own edits: the one merged view that
// everything drawing, hit-testing or linking floor-plan markers reads.
struct ViewerFloorPlanMarkerProjection
{
    QList<ViewerTarnelDoor> doors; // door, measure and stairs markers, in source order
    // Absent when the capture has no room-anchor list and no edit yields a room marker.
    std::optional<QList<TarnelRoomAnchor>> roomAnchors;
    // The merged JSON of every accepted marker, with every key it has (before the door
    // record's size and rotation normalisation).
    QHash<QString, Json> markerJsonById;
    // Accepted markers that come from the plan's edits (phone sources, additions) or that
    // have a patch.
    QSet<QString> editedMarkerIds;

    bool operator==(const ViewerFloorPlanMarkerProjection &) const = default;
};

// The projection of a floor-plan capture; the empty projection for any other capture. A plan
// without edits keeps its stored markers as they are. Markers that the edits delete, or whose
// merged form the record readers reject, are left out; nothing fails.
ViewerFloorPlanMarkerProjection projectViewerFloorPlanMarkers(const KorvaneCapture &capture);

} // namespace korvane
