#pragma once

#include <functional>
#include <memory>

namespace korvane {

class CloudImportDialogs;
class CloudImportGateway;
class FileDialogService;
class KorvaneViewerPage;
struct KorvaneWorkspaceSeams;

// What the imports into the open cloud project work with; each empty member stands for the
// program's own: a gateway that refuses every import, the import dialogs, the system's file
// chooser.
struct WorkspaceImportTools
{
    std::shared_ptr<CloudImportGateway> gateway{};
    std::shared_ptr<CloudImportDialogs> dialogs{};
    std::shared_ptr<FileDialogService> fileDialog{};
    // Makes the gateway for the window's page, in place of `gateway`.
    std::function<std::shared_ptr<CloudImportGateway>(KorvaneViewerPage &page)> gatewayFor;
};

// Gives the workspace its photo and floor-plan imports: the empty photo area's two buttons, the
// photo dropped on the project tree and the photo dropped on a point of the open floor plan.
// The photo actions `seams` already gives keep every other operation; the imports bind to the
// workspace when its window is made.
void useWorkspaceImports(KorvaneWorkspaceSeams &seams, WorkspaceImportTools tools = {});

} // namespace korvane
