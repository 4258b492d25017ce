/*
 * Shows the unorganized photos of the open package as one window part. Each update builds inputs
 * from the page's facts, adds the moves and this part's own sort, and passes them to the grid,
 * which is kept as long as the identity taken from the facts stays the same. A sort change is
 * stored in the part and schedules a rebuild.
 */
#include "library/grid_window/viewer_unorganized_grid_part.h"

#include "library/grid_window/project_grid_project_moves.h"
#include "library/grid_window/unorganized_grid_page_inputs.h"
#include "library/viewer_unorganized_grid.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>

namespace korvane {

namespace {

class UnorganizedGridPart : public WorkspacePart
{
public:
    UnorganizedGridPart(
        WorkspaceLayoutActions &actions, std::shared_ptr<ViewerProjectGridProjectMoves> moves)
        : m_actions(actions)
        , m_moves(std::move(moves))
    {
    }

    // The sort callback captures this part, so the grid goes with it.
    ~UnorganizedGridPart() override { delete m_grid; }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        ViewerUnorganizedGridInputs inputs = inputsFor(facts);
        const QString identity = unorganizedGridIdentity(facts);
        // Deleting the grid clears the QPointer, so the check below makes a new one; `m_sort`
        // belongs to the part and survives the change.
        if (m_grid && identity != m_identity) {
            delete m_grid; // the slot lets go of it
        }
        m_identity = identity;
        if (!m_grid) {
            m_grid = new ViewerUnorganizedGrid(std::move(inputs));
        } else {
            m_grid->setInputs(std::move(inputs));
        }
        return m_grid;
    }

private:
    ViewerUnorganizedGridInputs inputsFor(const WorkspaceLayoutFacts &facts)
    {
        ViewerUnorganizedGridInputs inputs = unorganizedGridPageInputs(facts, m_actions);
        addUnorganizedMoves(inputs, facts, m_moves);
        inputs.sort = m_sort;
        inputs.onSortChanged = [this](ViewerProjectSort sort) {
            // Choosing the current sort again does nothing, which spares a rebuild.
            if (sort != m_sort) {
                m_sort = sort;
                m_actions.scheduleRebuild();
            }
        };
        return inputs;
    }

    WorkspaceLayoutActions &m_actions;
    std::shared_ptr<ViewerProjectGridProjectMoves> m_moves;
    ViewerProjectSort m_sort = ViewerProjectSort::newestFirst;
    QString m_identity;
    QPointer<ViewerUnorganizedGrid> m_grid;
};

} // namespace

std::unique_ptr<WorkspacePart> makeViewerUnorganizedGridPart(
    WorkspaceLayoutActions &actions, std::shared_ptr<ViewerProjectGridProjectMoves> moves)
{
    return std::make_unique<UnorganizedGridPart>(actions, std::move(moves));
}

} // namespace korvane
