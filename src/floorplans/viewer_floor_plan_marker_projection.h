#pragma once

#include "base/json.h"
#include "model/tarnel_room_anchor.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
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

struct MeasurementDocument;

using SharedFloorPlanMarkerProjection = std::shared_ptr<const ViewerFloorPlanMarkerProjection>;

// The projection of a floor-plan capture; the empty projection for any other capture. A plan
// without edits keeps its stored markers as they are (the lists are shared, no JSON is
// copied). Markers that the edits delete, or whose merged form the record readers reject, are
// left out; nothing fails.
//
// Projections of plans with edits are merged once and shared: a capture record and every copy
// of it (same edits data, same door and room lists) get the very same object for as long as
// the edits data lives anywhere. The cache holds the edits only weakly, so an entry goes with
// the last record that held them and can never be stale.
SharedFloorPlanMarkerProjection projectViewerFloorPlanMarkers(const KorvaneCapture &capture);

// The uncached merge of a floor-plan capture's stored markers with `document`'s edits.
ViewerFloorPlanMarkerProjection projectFloorPlanMarkers(
    const KorvaneCapture &capture, const MeasurementDocument &document);

// How many projections the cache holds after dropping those of released records.
int cachedFloorPlanMarkerProjectionCount();

} // namespace korvane
