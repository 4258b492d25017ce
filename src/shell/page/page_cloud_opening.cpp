#include "shell/page/page_cloud_opening.h"

#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_hooks.h"

namespace korvane {

PageCloudOpening::~PageCloudOpening() = default;

PageCloudOpening *PageCloudOpening::of(const KorvaneViewerPage &page)
{
    return dynamic_cast<PageCloudOpening *>(&page.home());
}

} // namespace korvane
