#pragma once

#include "workspace/layout/workspace_parts.h"

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;

// The parts the program's main window places: the workspace's photo area and its photo-link
// hover preview, the project tree, the project and standalone-photo headers and the layer
// rail; the cloud inbox and the home screen stay stand-ins until they exist.
WorkspaceLayoutParts workspaceParts(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

} // namespace korvane
