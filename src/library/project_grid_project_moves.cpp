/*
 * Switches on moves to another project in the grid's inputs when the facts allow it and no move is
 * running; otherwise the inputs stay unchanged.
 */
#include "library/project_grid_project_moves.h"

#include "workspace/layout/workspace_layout_page.h"

namespace korvane {

bool projectMoveOffered(const WorkspaceLayoutFacts &facts)
{
    return facts.hasPackage() && facts.hasCloudProject && facts.cloudProjectId.has_value()
        && facts.canMutateCloudProject && facts.accountId.has_value() && !facts.sharedProjectName
        && !facts.inboxProject && !facts.blockingBusy();
}

void addProjectMoves(ViewerProjectGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves)
{
    if (!moves || !projectMoveOffered(facts) || moves->running()) {
        return;
    }
    inputs.canMoveToProject = true;
    // The weak pointer keeps the callback from holding the moves object alive, and `running` is
    // asked again because a move may have started since the inputs were built.
    inputs.onMoveCapturesToProject = [weak = std::weak_ptr(moves)](const ViewerCaptureIdSet &ids) {
        if (const auto held = weak.lock(); held && !held->running()) {
            held->moveCapturesToProject(ids);
        }
    };
}

} // namespace korvane
