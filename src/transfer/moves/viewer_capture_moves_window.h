#pragma once

#include <memory>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudInboxMoves;
class ViewerCloudInboxSources;
class ViewerProjectGridProjectMoves;

// The photo moves of one window, over the page's cloud service when it is the program's own
// (none otherwise, and nothing offers a move). The grids and the cloud inbox of a window share
// one flow, so its running move, its busy flag and its unknown outcomes are the window's: both
// functions give the same object while it lives.

// For the project grids; given to `useViewerProjectGridMoves` in the program's main.
std::shared_ptr<ViewerProjectGridProjectMoves> viewerCaptureMovesFor(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

// For the cloud inbox, reading its `sources`; given to `useViewerCloudInbox` in the main.
std::shared_ptr<ViewerCloudInboxMoves> viewerCloudInboxMovesFor(KorvaneViewerPage &page,
    KorvaneWorkspaceController &workspace, ViewerCloudInboxSources &sources);

} // namespace korvane
