#pragma once

#include "cloud/viewer_cloud_service_handle.h"

#include <memory>

namespace korvane {

class CloudHeadRefresh;
class CloudPendingMoves;
class KorvaneViewerPage;

// The program's parts of a page's cloud synchronisation over what already lies below it.

// The window's photo moves (ViewerPagePendingMoves): a fresh pass settles their pending move.
std::shared_ptr<CloudPendingMoves> viewerPendingMovesOf(KorvaneViewerPage &page);
// The open tab follows a newer head of its project through the package transfer of `cloud`
// (followViewerCloudHead).
std::shared_ptr<CloudHeadRefresh> viewerHeadRefreshOf(
    KorvaneViewerPage &page, ViewerCloudServiceHandle cloud);

} // namespace korvane
