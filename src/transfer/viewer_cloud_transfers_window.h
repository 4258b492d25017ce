#pragma once

#include "shell/viewer_startup.h"

namespace korvane {

// The start-up `environment` with one change: the cloud service it makes gets its package
// transfer at once, so the cloud dialog's downloads, the previews and the publishes of every
// window work through it.
ViewerStartupEnvironment withViewerCloudTransfers(ViewerStartupEnvironment environment);

} // namespace korvane
