#pragma once

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class WorkspaceStructureCloud;
struct KorvaneWorkspaceSeams;

// Makes the open cloud project's records for the window's page and workspace.
using WorkspaceStructureCloudMaker = std::function<std::unique_ptr<WorkspaceStructureCloud>(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)>;

// Gives the workspace the page's structure edits: the photo placement's structure seam, and the
// project tree's folder, capture and floor-level commands and the project grid's folder and
// photo commands through the window's layout, with the program's dialogs. `makeCloud` gives
// the open cloud project's records and publishing; without it there is no cloud project and
// every edit is refused at its start with its reason.
void useWorkspaceStructure(
    KorvaneWorkspaceSeams &seams, WorkspaceStructureCloudMaker makeCloud = {});

} // namespace korvane
