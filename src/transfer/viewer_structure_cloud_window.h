#pragma once

#include "cloud/viewer_cloud_service_handle.h"
#include "transfer/viewer_structure_cloud.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudService;
struct KorvaneWorkspaceSeams;

// The cloud service through its library loader and package transfer, publishing edits of the
// tab's project as "viewer_photo_import" revisions.
std::unique_ptr<ViewerStructureCloudService> viewerStructureCloudServiceOf(
    ViewerCloudService &service);

// The open tab of the workspace's page; a change shows the page again, and a newer head of the
// tab's project opens from `service`'s package transfer.
std::unique_ptr<ViewerStructureCloudTab> viewerStructureCloudTabOf(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, ViewerCloudService &service);

// Gives the workspace's structure edits (folders, photos, floor levels) `cloud`, so that an
// owner's edits of the open cloud project are published as its next revision. Without a cloud
// service every edit is refused at its start, as before; `activity` tells what else holds the
// edits back.
void useViewerStructureCloud(KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud,
    ViewerStructureCloudActivity activity = {});

} // namespace korvane
