/*
 * Puts the project grid and the unorganized grid into the window by wrapping the layout's hook for
 * its parts. When the hook runs, it calls the hook it replaced and then sets a factory for each
 * grid; the project grid's factory makes a `ProjectGridPart`. That part builds fresh inputs from
 * the layout's facts and the page's settings on each update and feeds them to one lasting widget.
 * Changes to the sort or folder layout go the other way: into the page's settings, then a
 * scheduled rebuild.
 */
#include "library/grid_window/viewer_project_grid_part.h"

#include "library/grid_window/project_grid_page_inputs.h"
#include "library/grid_window/project_grid_project_moves.h"
#include "library/grid_window/viewer_unorganized_grid_part.h"
#include "library/viewer_project_grid.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_stores.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>

namespace korvane {

namespace {

class ProjectGridPart : public WorkspacePart
{
public:
    ProjectGridPart(KorvaneViewerPage &page, WorkspaceLayoutActions &actions,
        std::shared_ptr<ViewerProjectGridProjectMoves> moves)
        : m_page(page)
        , m_actions(actions)
        , m_moves(std::move(moves))
    {
    }

    // The inputs' callbacks capture this part, so the grid must not outlive it. If something else
    // has already deleted the grid, the QPointer is null and the delete does nothing.
    ~ProjectGridPart() override { delete m_grid; }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        ViewerProjectGridInputs inputs = inputsFor(facts);
        // An existing grid takes new inputs instead of being replaced; after an outside deletion
        // the pointer is null and a new grid is made.
        if (!m_grid) {
            m_grid = new ViewerProjectGrid(std::move(inputs));
        } else {
            m_grid->setInputs(std::move(inputs));
        }
        return m_grid;
    }

private:
    ViewerProjectGridInputs inputsFor(const WorkspaceLayoutFacts &facts)
    {
        const ViewerSettings &settings = m_page.stores().settings();
        ViewerProjectGridInputs inputs = projectGridPageInputs(facts, m_actions);
        addProjectMoves(inputs, facts, m_moves);
        inputs.captureSort = settings.captureSort;
        inputs.onCaptureSortChanged = [this](ViewerCaptureSort sort) {
            // The settings are read again at the call, because they may have changed since the
            // inputs were built and `copyWith` must start from the current ones.
            const ViewerSettings &current = m_page.stores().settings();
            if (sort != current.captureSort) {
                m_page.applyViewerSettings(current.copyWith({ .captureSort = sort }));
                m_actions.scheduleRebuild();
            }
        };
        inputs.folderLayout = settings.folderLayout;
        inputs.onFolderLayoutChanged = [this](ViewerFolderLayout layout) {
            const ViewerSettings &current = m_page.stores().settings();
            if (layout != current.folderLayout) {
                m_page.applyViewerSettings(current.copyWith({ .folderLayout = layout }));
                m_actions.scheduleRebuild();
            }
        };
        return inputs;
    }

    KorvaneViewerPage &m_page;
    WorkspaceLayoutActions &m_actions;
    std::shared_ptr<ViewerProjectGridProjectMoves> m_moves;
    QPointer<ViewerProjectGrid> m_grid;
};

} // namespace

void useViewerProjectGrid(KorvaneWorkspaceSeams &seams)
{
    // The old hook moves into the new one, so hooks nest; the old one runs first and the two grid
    // factories set here win.
    seams.layoutParts = [previous = std::move(seams.layoutParts)](WorkspaceLayoutParts &parts,
                            KorvaneViewerPage &page, KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        parts.projectGrid = [&page](
                                WorkspaceLayoutActions &actions) -> std::unique_ptr<WorkspacePart> {
            // With null moves `addProjectMoves` returns at once, leaving moves to another project
            // off.
            return std::make_unique<ProjectGridPart>(page, actions, nullptr);
        };
        parts.unorganizedGrid = [](WorkspaceLayoutActions &actions) {
            return makeViewerUnorganizedGridPart(actions, nullptr);
        };
    };
}

void useViewerProjectGridMoves(KorvaneWorkspaceSeams &seams, ViewerProjectGridMovesFactory movesFor)
{
    seams.layoutParts = [previous = std::move(seams.layoutParts), movesFor = std::move(movesFor)](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        // An empty factory gives null moves, the same result as `useViewerProjectGrid`.
        std::shared_ptr<ViewerProjectGridProjectMoves> moves =
            movesFor ? movesFor(page, workspace) : nullptr;
        // One moves object per window: both grids share its running move and unknown outcome.
        parts.projectGrid = [&page, moves](
                                WorkspaceLayoutActions &actions) -> std::unique_ptr<WorkspacePart> {
            return std::make_unique<ProjectGridPart>(page, actions, moves);
        };
        parts.unorganizedGrid = [moves](WorkspaceLayoutActions &actions) {
            return makeViewerUnorganizedGridPart(actions, moves);
        };
    };
}

} // namespace korvane
