#pragma once

#include "home/home_screen_seams.h"
#include "sync/page/cloud_sync_parts.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The cards' pictures as the home screen reads them: the previews (and covers) the page's home
// library keeps. Nothing on a page without one.
std::shared_ptr<HomeCardPictures> homeCardPictures(KorvaneViewerPage &page);

// What the page's cloud refresh cycle and account changes ask of the cards' pictures, carried
// out by the page's home library once it is there; nothing on a page without one.
std::shared_ptr<CloudProjectPictures> homeCloudProjectPictures(KorvaneViewerPage &page);

} // namespace korvane
