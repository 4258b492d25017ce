#pragma once

#include <memory>

namespace korvane {

class ViewerCloudService;

// Builds the cloud service from the build's backend settings.
class ViewerCloudConfiguration
{
public:
    // The service, or none when this build has no cloud backend configured (as now). The entry
    // point waits for the service before the first frame anyway, so the call blocks instead of
    // needing an event loop; a real backend sets up its session storage here and may throw.
    static std::unique_ptr<ViewerCloudService> initializeIfConfigured();
};

} // namespace korvane
