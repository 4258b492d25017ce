#pragma once

#include "base/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace korvane {

struct KorvaneCapture;
struct MeasurementLine;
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

// The measure markers of a prepared floor plan that count as measured, in marker order: one of
// its linked photos holds an entered line, or its survey holds an entered width or height
// reading. Door and stairs markers never count. Every view that marks measured markers (the
// overlays, the tree, the export) asks this one rule.
QList<QString> viewerMeasuredTarnelAnchorIds(const QList<KorvaneCapture> &candidates,
    const KorvaneCapture &floorPlan, const QList<ViewerTarnelDoor> &projectedMarkers);

// A line that holds an entered measurement: a non-blank id, a positive finite value, a unit
// and a source.
bool isEnteredTarnelLine(const MeasurementLine &line);

// One photo's entered lines by id; ids used more than once in the document are left out.
using TarnelEnteredLines = QHash<QString, double>;

// Whether a survey reading counts as entered: a non-blank id of at most 200 characters used
// once in its list (`idCounts`), a value in (0, 100000] mm, not marked "sourceMissing", and
// either no photo reference at all or a photo among `linkedPhotos` whose entered line
// `lineId` has the same value.
bool isEnteredTarnelReading(const Json &reading, const QHash<QString, int> &idCounts,
    const QStringList &linkedPhotos, const QHash<QString, TarnelEnteredLines> &enteredLines);

} // namespace korvane
