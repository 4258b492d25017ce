#pragma once

#include "cloud/screens/window/viewer_cloud_screens_window.h"
#include "home/viewer_cloud_bulk_save.h"

namespace korvane {

// Makes each window's saving of all cloud projects over `cloud` and its revision downloads,
// owned by the page; none without a cloud service. `chooseFolder` stands for the system's
// folder dialog when given. Handed to `useViewerCloudDialog` by the program's wiring, so the
// cloud dialog offers it.
ViewerCloudSaveAllFor viewerCloudBulkSaves(
    ViewerCloudServiceHandle cloud, ViewerFolderChooser chooseFolder = {});

} // namespace korvane
