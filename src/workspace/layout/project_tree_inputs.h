#pragma once

#include "shell/tree/project_tree_inputs.h"
#include "workspace/layout/workspace_layout_page.h"

namespace korvane {

// What the project tree of the capture view is handed for the page's state: the package as
// shown, the selection, and a callback for each command the page offers now (saving a photo
// only in a cloud project, archiving and structure edits only while the structure may be
// edited here). A command whose operation the page does not have is left out.
KorvaneProjectTreeInputs projectTreeInputs(const WorkspaceLayoutFacts &facts,
    WorkspaceLayoutActions &actions, KorvaneProjectTreeController *controller,
    ViewerCaptureSort captureSort, bool compact);

} // namespace korvane
