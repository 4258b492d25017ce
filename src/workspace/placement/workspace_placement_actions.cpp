/*
 * Forwards the workspace's clicks and photo operations to three helpers that share one placement
 * context. Until `attach` builds that context, the operations do nothing, `canReassignPhoto`
 * answers false and the capture list is empty. `useWorkspacePlacement` hands the object to the
 * workspace seams and wraps their layout hook, so that attaching happens when the layout parts are
 * made.
 */
#include "workspace/placement/workspace_placement_actions.h"

#include "shell/page/korvane_viewer_page.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/placement_dialogs.h"

namespace korvane {

// A null argument is replaced by the base dialogs, so `attach` can dereference `m_dialogs` without
// a check.
WorkspacePlacementActions::WorkspacePlacementActions(std::unique_ptr<PlacementDialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<PlacementDialogs>())
{
}

WorkspacePlacementActions::~WorkspacePlacementActions() = default;

void WorkspacePlacementActions::attach(
    WorkspacePage &page, KorvaneWorkspaceController &workspace, QWidget *dialogParent)
{
    // Built in place on the heap because the helpers are initialised from the `context` member
    // beside them, and SketchPlacement keeps that reference: a copied or moved Attached would
    // still refer to the old one. The context is declared first, so it is ready before the helpers
    // take it. A second call replaces the context and the helpers together.
    m_attached.reset(new Attached{ .context = { page, workspace, *m_dialogs, dialogParent } });
}

void WorkspacePlacementActions::selectMeasurementLine(std::optional<int> index, bool extend)
{
    if (m_attached) {
        m_attached->sketch.selectMeasurementLine(index, extend);
    }
}

void WorkspacePlacementActions::placeText(const NormalizedPoint &point)
{
    if (m_attached) {
        m_attached->sketch.placeText(point);
    }
}

void WorkspacePlacementActions::placeMarker(const NormalizedPoint &point)
{
    if (m_attached) {
        m_attached->sketch.placeMarker(point);
    }
}

void WorkspacePlacementActions::openPhoneFloorPlanMarker(
    const ViewerCapture &floorPlan, const QString &markerId)
{
    if (m_attached) {
        m_attached->follower.openPhoneFloorPlanMarker(floorPlan, markerId);
    }
}

void WorkspacePlacementActions::openFloorPlanTarget(
    const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
{
    if (m_attached) {
        m_attached->follower.openFloorPlanTarget(floorPlan, target);
    }
}

void WorkspacePlacementActions::linkExistingCaptureToFloorPlan(
    const NormalizedPoint &point, const ViewerCapture &capture)
{
    if (m_attached) {
        m_attached->moves.linkExistingCaptureToFloorPlan(point, capture);
    }
}

bool WorkspacePlacementActions::canReassignPhoto() const
{
    return m_attached && m_attached->moves.canReassignPhoto();
}

void WorkspacePlacementActions::choosePhotoMeasurement(const ViewerCapture &capture)
{
    if (m_attached) {
        m_attached->moves.choosePhotoMeasurement(capture);
    }
}

void WorkspacePlacementActions::movePhotoToMeasurement(const KorvaneCapture &capture,
    const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target)
{
    if (m_attached) {
        m_attached->moves.movePhotoToMeasurement(capture, floorPlan, target);
    }
}

QList<ViewerCapture> WorkspacePlacementActions::accessiblePlanActionCaptures() const
{
    return m_attached ? m_attached->context.accessiblePlanActionCaptures() : QList<ViewerCapture>();
}

void useWorkspacePlacement(KorvaneWorkspaceSeams &seams)
{
    auto actions = std::make_unique<WorkspacePlacementActions>();
    // Taken before the move, which leaves `actions` null. Moving the unique_ptr does not move the
    // object, so this pointer stays good for the lambda.
    WorkspacePlacementActions *placement = actions.get();
    seams.photoActions = std::move(actions);
    auto previous = std::move(seams.layoutParts);
    // The actions and this function both live in the workspace's seams, so neither outlives
    // the other. The page's widget is the window the dialogs open over.
    seams.layoutParts = [previous = std::move(previous), placement](WorkspaceLayoutParts &parts,
                            KorvaneViewerPage &viewer, KorvaneWorkspaceController &workspace) {
        // The earlier hook runs before attaching. It may be empty, and calling an empty
        // std::function would throw.
        if (previous) {
            previous(parts, viewer, workspace);
        }
        placement->attach(workspace.page(), workspace, &viewer);
    };
}

} // namespace korvane
