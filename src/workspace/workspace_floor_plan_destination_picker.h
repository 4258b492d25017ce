#pragma once

#include "model/viewer_project_package.h"
#include "workspace/composition/workspace_floor_plans.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace korvane {

// What the destination picker offers: the floor plans with a target that accepts photos and,
// by floor-plan id, their measured marker ids and marker-to-photos maps.
struct WorkspaceFloorPlanDestinationRequest
{
    QList<ViewerCapture> candidates;
    QHash<QString, QSet<QString>> measuredIdsByPlan;
    ViewerCapture photo;
    QHash<QString, QHash<QString, QStringList>> photoIdsByPlan;
    QHash<QString, QSet<QString>> visibleLayerIds; // the page's shown layers by capture id
};

// A chosen floor plan and one of its measurement targets.
struct WorkspaceFloorPlanDestination
{
    ViewerCapture floorPlan;
    WorkspaceFloorPlanTarget target;

    bool operator==(const WorkspaceFloorPlanDestination &) const = default;
};

// The dialog that chooses where a photo moves. The future ends with the destination, or none
// when the dialog closed without one; the default gives none at once.
class WorkspaceFloorPlanDestinationPicker
{
public:
    virtual ~WorkspaceFloorPlanDestinationPicker();

    virtual QFuture<std::optional<WorkspaceFloorPlanDestination>> show(
        QWidget *parent, const WorkspaceFloorPlanDestinationRequest &request)
    {
        Q_UNUSED(parent);
        Q_UNUSED(request);
        return QtFuture::makeReadyFuture(std::optional<WorkspaceFloorPlanDestination>());
    }
};

} // namespace korvane
