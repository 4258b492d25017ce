/*
 * Fills the unorganized grid's inputs by building the project grid's inputs from the same facts
 * and actions and moving three callbacks out of them. The photo list comes from `facts` through
 * `visibleCaptures`. The sort and the moves are left untouched here;
 * `UnorganizedGridPart::inputsFor` sets them afterwards.
 */
#include "library/grid_window/unorganized_grid_page_inputs.h"

#include "library/grid_window/project_grid_page_inputs.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/workspace_layout_page.h"

namespace korvane {

ViewerUnorganizedGridInputs unorganizedGridPageInputs(
    const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions)
{
    // The page hands both grids the same operations; take them from the project grid's.
    ViewerProjectGridInputs project = projectGridPageInputs(facts, actions);
    ViewerUnorganizedGridInputs inputs;
    inputs.title = QStringLiteral("Neurejeno");
    inputs.photos = visibleCaptures(facts);
    inputs.busy = project.busy;
    inputs.onOpen = std::move(project.onOpenCapture);
    inputs.onExport = std::move(project.onExportCaptures);
    inputs.onDelete = std::move(project.onDeleteCaptures);
    return inputs;
}

} // namespace korvane
