#pragma once

#include "base/json.h"
#include "model/viewer_project_package.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// What the marker dialog asks to open: a photo, and a measurement line of it.
struct WorkspaceFloorPlanMarkerChoice
{
    QString captureId;
    std::optional<QString> lineId;

    bool operator==(const WorkspaceFloorPlanMarkerChoice &) const = default;
};

// The read-only dialog of a floor-plan marker with its details, readings and linked photos.
// The future ends with the user's choice, or none when the dialog closed without one; the
// default gives none at once.
class WorkspaceFloorPlanMarkerDialog
{
public:
    virtual ~WorkspaceFloorPlanMarkerDialog();

    virtual QFuture<std::optional<WorkspaceFloorPlanMarkerChoice>> show(QWidget *parent,
        const Json &appliedJson, const ViewerTarnelDoor &marker, const QList<ViewerCapture> &photos)
    {
        Q_UNUSED(parent);
        Q_UNUSED(appliedJson);
        Q_UNUSED(marker);
        Q_UNUSED(photos);
        return QtFuture::makeReadyFuture(std::optional<WorkspaceFloorPlanMarkerChoice>());
    }
};

} // namespace korvane
