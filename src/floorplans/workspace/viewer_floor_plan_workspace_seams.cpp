/*
 * Plugs the viewer's floor plan functions into the interfaces through which the workspace asks for
 * targets, markers, the marker dialog and the destination picker. The adapter classes here hold no
 * state: each call goes to a viewer function, and the result is turned into the workspace's own
 * types. The two dialogs answer through futures, where an empty optional means that nothing was
 * chosen. useViewerFloorPlans puts the adapters in place.
 */
#include "floorplans/workspace/viewer_floor_plan_workspace_seams.h"

#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "floorplans/views/viewer_floor_plan_destination_picker.h"
#include "floorplans/views/viewer_floor_plan_marker_dialog.h"
#include "floorplans/workspace/viewer_workspace_floor_plan_overlay.h"
#include "floorplans/workspace/viewer_workspace_floor_plans.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"

namespace korvane {

namespace {

class ViewerFloorPlanTargetSeam : public WorkspaceFloorPlanTargets
{
public:
    // Keeps the order of viewerFloorPlanTargets. The photo links are handed on as a given value
    // even when the hash is empty, so the photos stored in the markers themselves are not used.
    QList<WorkspaceFloorPlanTarget> targets(const KorvaneCapture &floorPlan,
        const QHash<QString, QStringList> &photoIds,
        const std::optional<QSet<QString>> &visibleLayerIds) const override
    {
        QList<WorkspaceFloorPlanTarget> targets;
        for (const ViewerFloorPlanTarget &target :
            viewerFloorPlanTargets(floorPlan, photoIds, visibleLayerIds)) {
            targets << workspaceFloorPlanTarget(target);
        }
        return targets;
    }

    WorkspaceFloorPlanMarkerProjection markers(const KorvaneCapture &floorPlan) const override
    {
        const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(floorPlan);
        return { projection->doors, projection->markerJsonById, projection->editedMarkerIds };
    }
};

class ViewerMarkerDialogSeam : public WorkspaceFloorPlanMarkerDialog
{
public:
    // The continuation captures nothing, so neither this object nor the parent has to outlive the
    // call for its sake. An empty dialog result stays empty.
    QFuture<std::optional<WorkspaceFloorPlanMarkerChoice>> show(QWidget *parent,
        const Json &appliedJson, const ViewerTarnelDoor &marker,
        const QList<ViewerCapture> &photos) override
    {
        // The dialog finishes its future on this thread, where then is safe.
        return showViewerFloorPlanMarkerDialog(parent, appliedJson, marker, photos)
            .then([](const std::optional<ViewerMarkerDialogResult> &result) {
                return result ? std::optional(
                           WorkspaceFloorPlanMarkerChoice{ result->captureId, result->lineId })
                              : std::nullopt;
            });
    }
};

class ViewerDestinationPickerSeam : public WorkspaceFloorPlanDestinationPicker
{
public:
    QFuture<std::optional<WorkspaceFloorPlanDestination>> show(
        QWidget *parent, const WorkspaceFloorPlanDestinationRequest &request) override
    {
        // With no plan to choose from, no dialog opens. The caller gets a finished future with an
        // empty result, the same answer as when nothing is chosen.
        if (request.candidates.isEmpty()) {
            return QtFuture::makeReadyFuture(std::optional<WorkspaceFloorPlanDestination>());
        }
        // Filled by position, so the order here must follow the field order of the request type.
        ViewerFloorPlanDestinationRequest picker{ request.candidates, request.measuredIdsByPlan,
            request.photo, request.photoIdsByPlan, request.visibleLayerIds };
        // The dialog finishes its future on this thread, where then is safe.
        return showViewerFloorPlanDestinationPicker(parent, std::move(picker))
            .then([](const std::optional<ViewerFloorPlanDestination> &chosen) {
                return chosen ? std::optional(WorkspaceFloorPlanDestination{
                           chosen->floorPlan, workspaceFloorPlanTarget(chosen->target) })
                              : std::nullopt;
            });
    }
};

} // namespace

void useViewerFloorPlans(KorvaneWorkspaceSeams &seams)
{
    // Each assignment hands the new object to `seams` and replaces what the slot held, so pointers
    // taken from these slots earlier must not be relied on afterwards.
    seams.floorPlans = std::make_unique<ViewerWorkspaceFloorPlans>();
    seams.floorPlanTargets = std::make_unique<ViewerFloorPlanTargetSeam>();
    seams.floorPlanMarkerDialog = std::make_unique<ViewerMarkerDialogSeam>();
    seams.floorPlanDestinationPicker = std::make_unique<ViewerDestinationPickerSeam>();
}

} // namespace korvane
