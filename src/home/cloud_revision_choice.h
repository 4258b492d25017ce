#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/screens/viewer_cloud_history_dialog.h"

namespace korvane {

// A revision chosen in a cloud project's history, and whether to open it in a tab or save a
// copy of it.
struct CloudRevisionChoice
{
    ViewerCloudBackup revision;
    ViewerCloudRevisionAction action = ViewerCloudRevisionAction::open;
};

} // namespace korvane
