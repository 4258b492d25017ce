#pragma once

#include "cloud/viewer_cloud_service_handle.h"
#include "workspace/imports/cloud_import_gateway.h"

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The imports' cloud of each page (`useWorkspaceImports` in the program's main): the latest
// revision from the page's cloud library state, the next revision package built by the photo
// package service from the displayed package, published through the package transfer of
// `cloud` against the project's listed head, and the library refreshed by the page's refresh
// cycle, which moves the tab on to the new head. Without a cloud service, its package transfer
// or the page's cloud synchronisation, it has no service and refuses.
std::function<std::shared_ptr<CloudImportGateway>(KorvaneViewerPage &page)>
viewerCloudImportGateways(ViewerCloudServiceHandle cloud);

} // namespace korvane
