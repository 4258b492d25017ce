#pragma once

#include <functional>
#include <memory>

namespace korvane {

class KorvaneWorkspaceController;
class WorkspaceEditActions;
struct KorvaneWorkspaceSeams;

using WorkspaceEditActionsMaker =
    std::function<std::shared_ptr<WorkspaceEditActions>(KorvaneWorkspaceController &workspace)>;

// Places editing in the main window: the editor toolbar over the photo while editing, the
// editor panel beside the layer rail, and the rail with its layer operations and dialogs. The
// toolbar's perspective and save buttons and the local-save shortcuts (Ctrl+S in local tabs,
// Ctrl+Shift+S) go to the edit actions `makeActions` makes, by default the tab-wide edit
// operations with the system's file dialogs. Keeps the layout parts `seams` already gives.
void useWorkspaceEditing(KorvaneWorkspaceSeams &seams, WorkspaceEditActionsMaker makeActions = {});

} // namespace korvane
