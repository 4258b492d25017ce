#pragma once

#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "library/grid_window/viewer_project_grid_part.h"
#include "transfer/structure/viewer_cloud_library_view.h"

#include <functional>
#include <memory>

namespace korvane {

// What a window's photo moves read of the page's parts above them.
struct ViewerCaptureMovesSeams
{
    // The page's cloud library as its refresh cycle keeps it; empty: none, and no move is
    // offered.
    std::function<std::unique_ptr<ViewerCloudLibraryView>(KorvaneViewerPage &page)> library;
    // A cloud project is being opened from the home screen; empty: never.
    std::function<bool(KorvaneViewerPage &page)> isOpeningCloudProject;
};

// The photo moves of one window, over `cloud` (none without a cloud service, and nothing
// offers a move). The grids and the cloud inbox of a window share one flow, so its running
// move, its busy flag and its unknown outcomes are the window's: both factories give the same
// object while it lives.

// For the project grids; given to `useViewerProjectGridMoves` by the program's wiring.
ViewerProjectGridMovesFactory viewerCaptureMoves(
    ViewerCloudServiceHandle cloud, ViewerCaptureMovesSeams seams = {});

// For the cloud inbox, reading its sources; given to `useViewerCloudInbox` by the wiring.
ViewerCloudInboxMovesFactory viewerCloudInboxMoves(
    ViewerCloudServiceHandle cloud, ViewerCaptureMovesSeams seams = {});

} // namespace korvane
