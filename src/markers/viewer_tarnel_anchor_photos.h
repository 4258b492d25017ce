#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

struct KorvaneCapture;
struct ViewerTarnelDoor;

// For each marker of a prepared floor plan (a floor-plan capture with a non-blank id and
// project id and at least one projected marker), the photos linked to it: the marker's survey
// photo ids, then the photos whose floor-plan context names this plan and this marker. Only
// accessible photos count: photo captures of the plan's project whose id is not blank, occurs
// once among `candidates`, is not the plan's, and is the capture id of their own document.
// Markers without linked photos are left out; any other capture gives an empty map.
//
// `projectedMarkers` are the plan's door, measure and stairs markers after its own edits
// (the floor-plan marker projection), passed in because that projection lives above this
// library.
QHash<QString, QStringList> viewerTarnelAnchorPhotoCaptureIds(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &floorPlan,
    const QList<ViewerTarnelDoor> &projectedMarkers);

} // namespace korvane
