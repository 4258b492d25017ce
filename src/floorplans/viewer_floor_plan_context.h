#pragma once

#include "model/normalized_point.h"
#include "model/viewer_project_package.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// One point on a floor plan where a photo is linked.
struct ViewerFloorPlanAnchor
{
    std::optional<QString> id; // the linking marker's id, or the recorded anchor id
    QString label; // may be empty
    NormalizedPoint position; // on the plan image

    bool operator==(const ViewerFloorPlanAnchor &) const = default;
};

// One floor plan that links a photo, with the points where it does. Made only by
// resolveViewerFloorPlanContexts; `anchors` is never empty.
struct ViewerFloorPlanContext
{
    ViewerCapture floorPlan;
    QList<ViewerFloorPlanAnchor> anchors;
    // The photo is linked to a measurement: by its own recorded link or by a door, measure or
    // stairs marker whose survey lists it; false when only photo-link markers point to it.
    bool linksMeasurement = false;

    bool operator==(const ViewerFloorPlanContext &) const = default;

    // The one line shown under the plan: up to three distinct labels after
    // "Povezana meritev · ", else "Povezana meritev" or "Povezana fotografija".
    QString connectionLabel() const;
};

// The floor plans among `captures` that link `photo`, in display order (the first is shown by
// default). The photo's recorded link wins when its plan is among `captures`; otherwise every
// plan of the project is scanned for photo-link markers on shown layers and for door, measure
// and stairs markers whose survey lists the photo. Plans on the photo's floor level come
// first, then by sort order and id. A floor plan itself gets none. Reads the records only.
//
// `visibleLayerIdsByCaptureId` holds the layers shown in the workspace; a plan without an entry
// uses its document's own flags.
QList<ViewerFloorPlanContext> resolveViewerFloorPlanContexts(const KorvaneCapture &photo,
    const QList<ViewerCapture> &captures,
    const QHash<QString, QSet<QString>> &visibleLayerIdsByCaptureId);

// The ids of the plan document's layers that are shown: the workspace's entry for the plan
// when there is one, else those whose own flag is set.
QSet<QString> viewerFloorPlanVisibleLayerIds(
    const KorvaneCapture &plan, const QHash<QString, QSet<QString>> &visibleLayerIdsByCaptureId);

} // namespace korvane
