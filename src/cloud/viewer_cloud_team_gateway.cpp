#include "cloud/viewer_cloud_team_gateway.h"

namespace korvane {

ViewerCloudTeamGateway::~ViewerCloudTeamGateway() = default;

} // namespace korvane
