#pragma once

#include "transfer/structure/viewer_cloud_library_view.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The page's cloud library as its cloud synchronisation keeps it, for the structure edits'
// cloud (`useViewerStructureCloud` in the program's main): the library state's lists, its live
// mark and the account's generations, and a visible refresh pass. Knows no library when the
// page has another cloud synchronisation, or once it has gone.
std::unique_ptr<ViewerCloudLibraryView> viewerCloudLibraryOf(KorvaneViewerPage &page);

} // namespace korvane
