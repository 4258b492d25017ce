#pragma once

#include "floorplans/views/viewer_floor_plan_targets.h"
#include "look/viewer_modal_dialog.h"

#include <QFuture>

namespace korvane {

class ViewerDropdownButtonFormField;
class ViewerInteractiveFloorPlan;

// What the picker offers: the candidate plans (never empty), the photo being moved, and per
// plan its measured markers, its photos per marker and its shown layers.
struct ViewerFloorPlanDestinationRequest
{
    QList<ViewerCapture> candidates;
    QHash<QString, QSet<QString>> measuredMarkerIdsByPlanId;
    ViewerCapture photo;
    QHash<QString, QHash<QString, QStringList>> photoCaptureIdsByPlanId;
    QHash<QString, QSet<QString>> visibleLayerIdsByCaptureId;
};

// The plan the picker opens on: the photo's recorded plan, else the first on the photo's
// floor level (two absent levels are equal), else the first.
QString viewerFloorPlanPickerInitialPlanId(const ViewerFloorPlanDestinationRequest &request);

// The dialog in which the user picks the plan and the marker a photo moves to: a tap on a
// marker that takes photos closes it with that destination.
class ViewerFloorPlanDestinationPicker : public ViewerModalDialog
{
public:
    explicit ViewerFloorPlanDestinationPicker(
        ViewerFloorPlanDestinationRequest request, QWidget *parent = nullptr);

    const std::optional<ViewerFloorPlanDestination> &destination() const { return m_destination; }
    const ViewerCapture &currentPlan() const;
    void choosePlan(const QString &planId);
    ViewerInteractiveFloorPlan *planView() const { return m_view; }

private:
    void showPlan();

    ViewerFloorPlanDestinationRequest m_request;
    QString m_planId;
    QWidget *m_body = nullptr;
    ViewerInteractiveFloorPlan *m_view = nullptr;
    std::optional<ViewerFloorPlanDestination> m_destination;
};

// Shows the picker over `parent`'s window; ends with the destination, or nothing on cancel.
QFuture<std::optional<ViewerFloorPlanDestination>> showViewerFloorPlanDestinationPicker(
    QWidget *parent, ViewerFloorPlanDestinationRequest request);

} // namespace korvane
