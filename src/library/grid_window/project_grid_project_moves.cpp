#include "library/grid_window/project_grid_project_moves.h"

#include "library/viewer_unorganized_grid.h"
#include "workspace/layout/workspace_layout_page.h"

namespace korvane {

namespace {

// The owner's own cloud project, signed in, not shared with them by a team.
bool ownersSignedInCloudProject(const WorkspaceLayoutFacts &facts)
{
    return facts.hasPackage() && facts.hasCloudProject && facts.cloudProjectId.has_value()
        && facts.canMutateCloudProject && facts.accountId.has_value() && !facts.sharedProjectName;
}

// Moves may start: one is given, none runs and no earlier one waits for its outcome.
bool movesIdle(const std::shared_ptr<ViewerProjectGridProjectMoves> &moves)
{
    return moves && !moves->running() && !moves->hasUnconfirmedMove();
}

// Hands the chosen photos to the moves while they are still idle when the choice arrives.
std::function<void(const ViewerCaptureIdSet &)> photoMoveCall(
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves)
{
    return [weak = std::weak_ptr(moves)](const ViewerCaptureIdSet &ids) {
        if (const auto held = weak.lock(); movesIdle(held)) {
            held->moveCapturesToProject(ids);
        }
    };
}

} // namespace

bool projectMoveOffered(const WorkspaceLayoutFacts &facts)
{
    return ownersSignedInCloudProject(facts) && !facts.inboxProject && !facts.blockingBusy();
}

bool unorganizedMoveOffered(const WorkspaceLayoutFacts &facts)
{
    return ownersSignedInCloudProject(facts) && facts.unorganizedPackage && !facts.busy;
}

void addProjectMoves(ViewerProjectGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves)
{
    if (!projectMoveOffered(facts) || !movesIdle(moves) || !moves->canMoveProjectCaptures()) {
        return;
    }
    inputs.canMoveToProject = true;
    inputs.onMoveCapturesToProject = photoMoveCall(moves);
}

void addUnorganizedMoves(ViewerUnorganizedGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves)
{
    if (!moves) {
        return;
    }
    if (moves->hasUnconfirmedMove()) {
        inputs.onRecheckMove = [weak = std::weak_ptr(moves)] {
            if (const auto held = weak.lock()) {
                held->recheckUnconfirmedMove();
            }
        };
        return;
    }
    if (!unorganizedMoveOffered(facts) || !movesIdle(moves)
        || !moves->canMoveUnorganizedCaptures()) {
        return;
    }
    inputs.canMove = true;
    inputs.onMove = photoMoveCall(moves);
}

} // namespace korvane
