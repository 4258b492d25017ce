#pragma once

#include "cloud/screens/viewer_cloud_screens_window.h"
#include "home/viewer_cloud_bulk_save.h"

namespace korvane {

// Makes each window's saving of all cloud projects over the page's cloud service and its
// revision downloads, owned by the page; none when the page has no cloud service of the
// program's own. `chooseFolder` stands for the system's folder dialog when given. Handed to
// `useViewerCloudDialog` in the program's main, so the cloud dialog offers it.
ViewerCloudSaveAllFor viewerCloudBulkSaves(ViewerFolderChooser chooseFolder = {});

} // namespace korvane
