#pragma once

#include "cloud/viewer_cloud_service_handle.h"
#include "transfer/structure/viewer_structure_cloud.h"

#include <functional>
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

// The open tab of the workspace's page.
std::unique_ptr<ViewerStructureCloudTab> viewerStructureCloudTabOf(
    KorvaneWorkspaceController &workspace);

// The page's cloud library as its refresh cycle keeps it, for one page.
using ViewerCloudLibraryViewFor =
    std::function<std::unique_ptr<ViewerCloudLibraryView>(KorvaneViewerPage &page)>;

// Gives the workspace's structure edits (folders, photos, floor levels) `cloud` and the page's
// cloud library of `library`, so that an owner's edits of the open cloud project are published
// as its next revision. Without a cloud service, or a library that lists the project, every
// edit is refused at its start; `activity` tells what else holds the edits back.
void useViewerStructureCloud(KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud,
    ViewerCloudLibraryViewFor library, ViewerStructureCloudActivity activity = {});

} // namespace korvane
