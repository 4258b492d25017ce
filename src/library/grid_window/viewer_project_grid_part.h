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
// another project stay off until the page offers them. The open inbox package's unorganized
// photos get their own grid the same way (`makeViewerUnorganizedGridPart`).
void useViewerProjectGrid(KorvaneWorkspaceSeams &seams);

} // namespace korvane

namespace korvane {

using ViewerProjectGridMovesFactory = std::function<std::shared_ptr<ViewerProjectGridProjectMoves>(
    KorvaneViewerPage &, KorvaneWorkspaceController &)>;

// Shows both grids as `useViewerProjectGrid` does, with their moves to another project filled
// from the one moves object `movesFor` makes for the window's page (see `addProjectMoves` and
// `addUnorganizedMoves`).
void useViewerProjectGridMoves(
    KorvaneWorkspaceSeams &seams, ViewerProjectGridMovesFactory movesFor);

} // namespace korvane
