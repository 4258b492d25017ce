#include "markers/viewer_tarnel_anchor_photos.h"

#include "base/text.h"
#include "model/korvane_capture.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QSet>

namespace korvane {

namespace {

bool isPreparedFloorPlan(const KorvaneCapture &capture, const QList<ViewerTarnelDoor> &markers)
{
    return capture.kind == KorvaneCaptureKind::floorPlan && !isBlank(capture.id)
        && !isBlank(capture.projectId) && !markers.isEmpty();
}

// The photos that may be linked to the plan's markers, in candidate order.
QList<const KorvaneCapture *> accessiblePhotos(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &floorPlan)
{
    QHash<QString, int> idCounts;
    for (const KorvaneCapture &candidate : candidates) {
        ++idCounts[candidate.id];
    }
    QList<const KorvaneCapture *> photos;
    for (const KorvaneCapture &candidate : candidates) {
        if (idCounts.value(candidate.id) == 1 && candidate.id != floorPlan.id
            && !isBlank(candidate.id) && candidate.projectId == floorPlan.projectId
            && candidate.kind == KorvaneCaptureKind::photo
            && candidate.document.captureId == candidate.id) {
            photos << &candidate;
        }
    }
    return photos;
}

} // namespace

QHash<QString, QStringList> viewerTarnelAnchorPhotoCaptureIds(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &floorPlan,
    const QList<ViewerTarnelDoor> &projectedMarkers)
{
    QHash<QString, QStringList> linked;
    if (!isPreparedFloorPlan(floorPlan, projectedMarkers)) {
        return linked;
    }
    const QList<const KorvaneCapture *> photos = accessiblePhotos(candidates, floorPlan);
    QSet<QString> accessibleIds;
    for (const KorvaneCapture *photo : photos) {
        accessibleIds.insert(photo->id);
    }

    for (const ViewerTarnelDoor &marker : projectedMarkers) {
        const QString id = marker.id();
        if (linked.contains(id)) {
            continue;
        }
        QStringList &list = linked[id];
        for (const QString &photoId : marker.photoCaptureIds()) {
            if (accessibleIds.contains(photoId) && !list.contains(photoId)) {
                list << photoId;
            }
        }
    }
    for (const KorvaneCapture *photo : photos) {
        const std::optional<KorvaneFloorPlanContext> &context = photo->floorPlanContext;
        if (!context || context->floorPlanCaptureId != floorPlan.id || !context->anchorId) {
            continue;
        }
        const auto list = linked.find(*context->anchorId);
        if (list != linked.end() && !list->contains(photo->id)) {
            list->append(photo->id);
        }
    }
    for (auto it = linked.begin(); it != linked.end();) {
        it = it->isEmpty() ? linked.erase(it) : std::next(it);
    }
    return linked;
}

} // namespace korvane
