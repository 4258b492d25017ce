/*
 * Provides a refresh that loads nothing and finishes at once.
 */
#include "transfer/viewer_cloud_library_view.h"

namespace korvane {

ViewerCloudLibraryView::~ViewerCloudLibraryView() = default;

QFuture<void> ViewerCloudLibraryView::refresh()
{
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
