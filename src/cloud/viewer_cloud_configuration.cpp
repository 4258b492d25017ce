#include "cloud/viewer_cloud_configuration.h"

#include "cloud/viewer_cloud_service.h"

namespace korvane {

std::unique_ptr<ViewerCloudService> ViewerCloudConfiguration::initializeIfConfigured()
{
    return nullptr;
}

} // namespace korvane
