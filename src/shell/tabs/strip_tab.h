#pragma once

#include "shell/tabs/viewer_workspace_tabs.h"

namespace korvane {

struct PageTab;
struct PageViewState;

// The tab strip's record of an open tab. `state` is the tab's view state: the page's own view
// for the shown tab (its editors and package live there until the page leaves it), else the
// tab's. A tab opened for a pending draft of a window that is gone is noted as the restored
// draft, so that it is told apart from a tab of the same project the user opens beside it.
ViewerWorkspaceTab stripTabOf(const PageTab &tab, const PageViewState &state);

// The note under the title of a tab opened for a pending draft.
QString restoredDraftNote();

} // namespace korvane
