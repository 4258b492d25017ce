/*
 * Chooses one capture of a floor level by narrowing lists step by step. One pass gathers the
 * level's candidates and its floor plans; only without a plan are the photo links read to find
 * hubs. Each branch ends in earliestCaptureIfAny, so an empty level gives no capture.
 */
#include "shell/tree/floor_level_overview.h"

namespace korvane {

namespace {

std::optional<ViewerCapture> earliestCaptureIfAny(const QList<ViewerCapture> &captures)
{
    const ViewerCapture *earliest = nullptr;
    for (const ViewerCapture &entry : captures) {
        // The strict comparison keeps the first of equals: with sort orders 3, 1, 1 the second
        // entry is chosen and the third does not replace it.
        if (!earliest || entry.capture.sortOrder < earliest->capture.sortOrder) {
            earliest = &entry;
        }
    }
    return earliest ? std::optional(*earliest) : std::nullopt;
}

bool isPhotoIn(const QList<ViewerCapture> &captures, const QString &captureId)
{
    for (const ViewerCapture &entry : captures) {
        if (entry.capture.id == captureId) {
            return entry.capture.kind == KorvaneCaptureKind::photo;
        }
    }
    return false;
}

// The photos of the whole list that the candidate's photo links point to.
QSet<QString> linkedPhotoIds(const ViewerCapture &candidate, const QList<ViewerCapture> &all)
{
    QSet<QString> targets;
    for (const SketchMarker &marker : candidate.capture.document.markers) {
        if (marker.symbol != SketchMarkerSymbol::photoLink || !marker.targetCaptureId) {
            continue;
        }
        const QString &target = *marker.targetCaptureId;
        // A link to itself must not count, or a lone photo would be both a hub and its own target.
        if (target != candidate.capture.id && isPhotoIn(all, target)) {
            targets.insert(target);
        }
    }
    return targets;
}

} // namespace

std::optional<ViewerCapture> selectFloorLevelOverviewCapture(const QList<ViewerCapture> &captures,
    const QString &floorLevelId, const QSet<QString> &excludedCaptureIds)
{
    QList<ViewerCapture> candidates;
    QList<ViewerCapture> floorPlans;
    for (const ViewerCapture &entry : captures) {
        if (entry.capture.floorLevelId == floorLevelId
            && !excludedCaptureIds.contains(entry.capture.id)) {
            candidates.append(entry);
            if (entry.capture.kind == KorvaneCaptureKind::floorPlan) {
                floorPlans.append(entry);
            }
        }
    }
    if (!floorPlans.isEmpty()) {
        return earliestCaptureIfAny(floorPlans);
    }
    QList<ViewerCapture> hubs;
    QSet<QString> targets;
    for (const ViewerCapture &candidate : candidates) {
        // Targets are looked up in the full list, so a link to a photo on another floor also makes
        // a hub.
        const QSet<QString> linked = linkedPhotoIds(candidate, captures);
        if (!linked.isEmpty()) {
            hubs.append(candidate);
            targets.unite(linked);
        }
    }
    if (hubs.isEmpty()) {
        return earliestCaptureIfAny(candidates);
    }
    QList<ViewerCapture> untargeted;
    for (const ViewerCapture &hub : hubs) {
        if (!targets.contains(hub.capture.id)) {
            untargeted.append(hub);
        }
    }
    // If A links to B and B to C, only A is left untargeted. If A and B link to each other, none
    // is, and the earliest of both is taken.
    return earliestCaptureIfAny(untargeted.isEmpty() ? hubs : untargeted);
}

} // namespace korvane
