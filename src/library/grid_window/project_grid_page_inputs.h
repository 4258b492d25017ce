#pragma once

#include "library/viewer_project_grid_inputs.h"

namespace korvane {

struct WorkspaceLayoutFacts;
class WorkspaceLayoutActions;

// The grid's inputs from the page as the window's layout sees it: the package, the shown
// capture, the blocking busy flag, the folder of the space selected in the tree, opening a
// capture, and the structure edits and photo exports the layout was given. Folders may be edited
// and photos moved while the structure edits allow it, nothing is busy and no folder archive
// change runs; deleting photos is offered while the structure edits allow it. Archiving and
// moving photos to another project stay off until the page offers them. The sort and the folder
// layout are the caller's.
ViewerProjectGridInputs projectGridPageInputs(
    const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions);

} // namespace korvane
