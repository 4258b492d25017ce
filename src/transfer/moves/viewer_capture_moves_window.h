#pragma once

#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "library/viewer_project_grid_part.h"

namespace korvane {

// The photo moves of one window, over `cloud` (none without a cloud service, and nothing
// offers a move). The grids and the cloud inbox of a window share one flow, so its running
// move, its busy flag and its unknown outcomes are the window's: both factories give the same
// object while it lives.

// For the project grids; given to `useViewerProjectGridMoves` by the program's wiring.
ViewerProjectGridMovesFactory viewerCaptureMoves(ViewerCloudServiceHandle cloud);

// For the cloud inbox, reading its sources; given to `useViewerCloudInbox` by the wiring.
ViewerCloudInboxMovesFactory viewerCloudInboxMoves(ViewerCloudServiceHandle cloud);

} // namespace korvane
