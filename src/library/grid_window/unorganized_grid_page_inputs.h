#pragma once

#include "library/viewer_unorganized_grid.h"

namespace korvane {

struct WorkspaceLayoutFacts;
class WorkspaceLayoutActions;

// The unorganized grid's inputs from the page as the window's layout sees it: titled
// "Neurejeno", the listed photos of the open inbox package (unsaved and archived ones left
// out), the blocking busy flag, opening a photo as the project grid does, and the photo exports
// and deletion the layout gives the project grid. Moves and the sort are the caller's.
ViewerUnorganizedGridInputs unorganizedGridPageInputs(
    const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions);

} // namespace korvane
