#pragma once

#include "cloud/viewer_cloud_service_handle.h"

#include <memory>

namespace korvane {

class CloudPendingMoves;
class KorvaneViewerPage;

// The program's parts of a page's cloud synchronisation over what already lies below it.

// The window's photo moves (ViewerPagePendingMoves): a fresh pass settles their pending move.
std::shared_ptr<CloudPendingMoves> viewerPendingMovesOf(KorvaneViewerPage &page);

} // namespace korvane
