#pragma once

#include <memory>

namespace korvane {

class ViewerProjectGridProjectMoves;
class WorkspaceLayoutActions;
class WorkspacePart;

// The grid of the unorganized photos of an open inbox package in the main window, in place of
// the plain stand-in: the page's inputs (`unorganizedGridPageInputs`), the moves to another
// project with the notice of a move whose outcome is unknown (`addUnorganizedMoves`; none
// without `moves`), and the sort, kept for the window. A change of account or package gives the
// grid a fresh state (selection, scroll).
std::unique_ptr<WorkspacePart> makeViewerUnorganizedGridPart(
    WorkspaceLayoutActions &actions, std::shared_ptr<ViewerProjectGridProjectMoves> moves);

} // namespace korvane
