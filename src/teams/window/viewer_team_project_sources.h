#pragma once

#include "cloud/viewer_cloud_service_handle.h"

#include <memory>

namespace korvane {

class TeamProjectSources;

// The page's team-shared projects over the program's cloud service: its team service's lists,
// and the shared projects it opens and checks again (ViewerCloudSharedProjects, made on first
// use over the service's revision download and disposed with the page's part).
std::shared_ptr<TeamProjectSources> viewerTeamProjectSources(ViewerCloudServiceHandle cloud);

} // namespace korvane
