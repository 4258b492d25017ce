#pragma once

#include <memory>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerProjectGridProjectMoves;

// The project grid's moves to another cloud project for one window: over the page's cloud
// service when it is the program's own (none otherwise, and the grid offers no move). Given to
// `useViewerProjectGridMoves` in the program's main.
std::shared_ptr<ViewerProjectGridProjectMoves> viewerCaptureMovesFor(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

} // namespace korvane
