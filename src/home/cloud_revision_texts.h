#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QString>

namespace korvane {

// A revision as status texts name it: "projekt X" for the project's latest, "različico N
// projekta X" for a listed older one (the oldest is 1), else "različico z dne <date> projekta X".
QString cloudRevisionTitle(const ViewerCloudProject &project, const ViewerCloudBackup &revision);

} // namespace korvane
