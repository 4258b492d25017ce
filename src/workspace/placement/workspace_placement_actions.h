#pragma once

#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/placement/floor_plan_target_follower.h"
#include "workspace/placement/photo_structure_moves.h"
#include "workspace/placement/placement_context.h"
#include "workspace/placement/sketch_placement.h"

#include <memory>

namespace korvane {

struct KorvaneWorkspaceSeams;

// The page's operations on one point, line or marker of the shown capture: markers and text
// notes, line selection, following floor-plan markers to their photos, and the photo moves
// published as structure edits. Made by the program before its workspace; works once
// `attach` gave it the workspace (when its window is made, before any click can come).
class WorkspacePlacementActions : public WorkspacePhotoActions
{
public:
    explicit WorkspacePlacementActions(std::unique_ptr<PlacementDialogs> dialogs = {});
    ~WorkspacePlacementActions() override;

    void attach(WorkspacePage &page, KorvaneWorkspaceController &workspace, QWidget *dialogParent);

    void selectMeasurementLine(std::optional<int> index, bool extend) override;
    void placeText(const NormalizedPoint &point) override;
    void placeMarker(const NormalizedPoint &point) override;
    void openPhoneFloorPlanMarker(const ViewerCapture &floorPlan, const QString &markerId) override;
    void linkExistingCaptureToFloorPlan(
        const NormalizedPoint &point, const ViewerCapture &capture) override;
    void openFloorPlanTarget(
        const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target) override;
    bool canReassignPhoto() const override;
    void choosePhotoMeasurement(const ViewerCapture &capture) override;
    void movePhotoToMeasurement(const KorvaneCapture &capture, const KorvaneCapture &floorPlan,
        const WorkspaceFloorPlanTarget &target) override;

    QList<ViewerCapture> accessiblePlanActionCaptures() const;

private:
    struct Attached
    {
        PlacementContext context;
        SketchPlacement sketch{ context };
        FloorPlanTargetFollower follower{ context };
        PhotoStructureMoves moves{ context };
    };

    std::unique_ptr<PlacementDialogs> m_dialogs;
    std::unique_ptr<Attached> m_attached;
};

// Gives the workspace the placement actions with the system's dialogs, attached when the
// window is made; keeps the layout parts `seams` already gives.
void useWorkspacePlacement(KorvaneWorkspaceSeams &seams);

} // namespace korvane
