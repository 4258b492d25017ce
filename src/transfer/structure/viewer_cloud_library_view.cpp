/*
 * Both default refreshes return an already finished future, so a continuation needs no special
 * case for a missing library.
 */
#include "transfer/structure/viewer_cloud_library_view.h"

namespace korvane {

ViewerCloudLibraryView::~ViewerCloudLibraryView() = default;

QFuture<void> ViewerCloudLibraryView::refresh()
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> ViewerCloudLibraryView::refreshInBackground()
{
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
