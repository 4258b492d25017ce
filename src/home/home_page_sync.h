#pragma once

#include "home/home_screen_seams.h"
#include "sync/page/cloud_sync_parts.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The home screen's cloud library is the one the page's cloud synchronisation keeps
// (CloudLibraryState): its fields, and its `changed`. Nothing listed on a page with another
// cloud synchronisation.
std::shared_ptr<HomeCloudLibrary> homePageCloudLibrary(KorvaneViewerPage &page);

// What the page's cloud synchronisation asks of the home screen on an account change, carried
// out by the page's home library (PageHome) once it is there; nothing on a page without one.
std::shared_ptr<CloudHomeState> homeCloudSyncState(KorvaneViewerPage &page);

} // namespace korvane
