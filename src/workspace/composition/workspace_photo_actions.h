#pragma once

#include "model/normalized_point.h"
#include "model/viewer_project_package.h"
#include "shell/page/page_hooks.h"
#include "workspace/composition/workspace_floor_plans.h"

#include <QString>

#include <optional>

namespace korvane {

// The page's operations on one point, line or marker of the shown capture, the photo imports
// of the empty project and the photo moves between measurements, which the program gives the
// photo area. Each does nothing by default; photos cannot be reassigned.
class WorkspacePhotoActions
{
public:
    virtual ~WorkspacePhotoActions();

    virtual void selectMeasurementLine(std::optional<int> index, bool extend)
    {
        Q_UNUSED(index);
        Q_UNUSED(extend);
    }
    virtual void placeText(const NormalizedPoint &point) { Q_UNUSED(point); }
    virtual void placeMarker(const NormalizedPoint &point) { Q_UNUSED(point); }
    virtual void openPhoneFloorPlanMarker(const ViewerCapture &floorPlan, const QString &markerId)
    {
        Q_UNUSED(floorPlan);
        Q_UNUSED(markerId);
    }
    virtual void linkExistingCaptureToFloorPlan(
        const NormalizedPoint &point, const ViewerCapture &capture)
    {
        Q_UNUSED(point);
        Q_UNUSED(capture);
    }
    virtual void openFloorPlanTarget(
        const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
    {
        Q_UNUSED(floorPlan);
        Q_UNUSED(target);
    }

    // Whether photos may be moved to another measurement now.
    virtual bool canReassignPhoto() const { return false; }
    virtual void choosePhotoMeasurement(const ViewerCapture &capture) { Q_UNUSED(capture); }
    virtual void movePhotoToMeasurement(const KorvaneCapture &capture,
        const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
    {
        Q_UNUSED(capture);
        Q_UNUSED(floorPlan);
        Q_UNUSED(target);
    }

    virtual void addPhotoToCloudProject(const std::optional<QString> &spaceId)
    {
        Q_UNUSED(spaceId);
    }
    virtual void importFloorPlanToCloudProject() { }
    // A photo file dropped on the project tree's folder or space, and on a point of the open
    // floor plan.
    virtual void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target)
    {
        Q_UNUSED(path);
        Q_UNUSED(target);
    }
    virtual void addLinkedPhotoToFloorPlan(const QString &path, const NormalizedPoint &point)
    {
        Q_UNUSED(path);
        Q_UNUSED(point);
    }
};

} // namespace korvane
