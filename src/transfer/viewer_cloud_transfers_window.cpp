/*
 * Wraps the start-up hook that makes the cloud, so that a finished service leaves it with its
 * transfer already attached.
 */
#include "transfer/viewer_cloud_transfers_window.h"

#include "cloud/viewer_cloud_service.h"
#include "transfer/viewer_cloud_transfers.h"

namespace korvane {

ViewerStartupEnvironment withViewerCloudTransfers(ViewerStartupEnvironment environment)
{
    if (!environment.initializeCloud) {
        return environment;
    }
    environment.initializeCloud = [initialize = std::move(environment.initializeCloud)] {
        std::unique_ptr<ViewerCloudGateway> cloud = initialize();
        // Null or another kind of gateway fails the cast and is returned unchanged.
        if (auto *service = qobject_cast<ViewerCloudService *>(cloud.get())) {
            useViewerCloudTransfers(*service);
        }
        return cloud;
    };
    return environment;
}

} // namespace korvane
