#pragma once

#include "base/json.h"
#include "model/korvane_capture.h"
#include "model/viewer_tarnel_door_plan.h"
#include "workspace/composition/workspace_floor_plans.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// The markers of one floor plan after the plan's own edits, as far as following them to their
// photos needs them.
struct WorkspaceFloorPlanMarkerProjection
{
    QList<ViewerTarnelDoor> markers; // door, measure and stairs markers, in source order
    QHash<QString, Json> appliedJsonById; // the merged JSON of every accepted marker
    QSet<QString> editedMarkerIds; // markers added, changed or taken from the phone

    bool operator==(const WorkspaceFloorPlanMarkerProjection &) const = default;
};

// What the page asks of the floor-plan code about a plan's hit targets and markers. The
// default knows none: no targets, an empty projection.
class WorkspaceFloorPlanTargets
{
public:
    virtual ~WorkspaceFloorPlanTargets();

    // The hit targets of the interactive floor plan, given its marker-to-photos map and the
    // layers shown of it (none: the plan's own visibility).
    virtual QList<WorkspaceFloorPlanTarget> targets(const KorvaneCapture &floorPlan,
        const QHash<QString, QStringList> &photoIds,
        const std::optional<QSet<QString>> &visibleLayerIds) const
    {
        Q_UNUSED(floorPlan);
        Q_UNUSED(photoIds);
        Q_UNUSED(visibleLayerIds);
        return {};
    }

    virtual WorkspaceFloorPlanMarkerProjection markers(const KorvaneCapture &floorPlan) const
    {
        Q_UNUSED(floorPlan);
        return {};
    }
};

} // namespace korvane
