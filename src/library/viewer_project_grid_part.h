#pragma once

#include <functional>
#include <memory>

namespace korvane {

struct KorvaneWorkspaceSeams;
class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerProjectGridProjectMoves;

// Shows the project grid in the main window in place of the plain stand-in: the grid opens
// captures through the layout's page operations, edits folders, moves and deletes photos
// through the layout's grid structure edits, exports through its grid exports, and keeps the
// capture sort and folder layout in the page's settings. Archiving and moving photos to
// another project stay off until the page offers them.
void useViewerProjectGrid(KorvaneWorkspaceSeams &seams);

} // namespace korvane

namespace korvane {

using ViewerProjectGridMovesFactory = std::function<std::shared_ptr<ViewerProjectGridProjectMoves>(
    KorvaneViewerPage &, KorvaneWorkspaceController &)>;

// Shows the project grid as `useViewerProjectGrid` does, with its move-to-project entry filled
// from the moves `movesFor` makes for the window's page (see `addProjectMoves`).
void useViewerProjectGridMoves(KorvaneWorkspaceSeams &seams, ViewerProjectGridMovesFactory movesFor);

} // namespace korvane
