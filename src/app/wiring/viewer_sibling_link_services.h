#pragma once

#include "bridge/service/viewer_tarnel_link_services.h"
#include "bridge/service/viewer_tarnel_read_only_open.h"
#include "bridge/service/viewer_tarnel_retarget.h"
#include "cloud/viewer_cloud_service_handle.h"

namespace korvane {

// What the retarget and the read-only open ask of the cloud, over the program's cloud service:
// its library, project confirmation and revision downloads, the structure gateway, the team
// service and the shared projects it opens, and the package reader. Every operation fails
// while there is no live cloud service.
ViewerTarnelLinkServices viewerTarnelLinkServices(ViewerCloudServiceHandle cloud);

} // namespace korvane
