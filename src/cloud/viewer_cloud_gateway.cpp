#include "cloud/viewer_cloud_gateway.h"

namespace korvane {

ViewerCloudGateway::ViewerCloudGateway(QObject *parent)
    : QObject(parent)
{
}

void ViewerCloudGateway::dispose()
{
    if (m_disposed) {
        return;
    }
    // Marked first: a release that fails half-way is not tried again.
    m_disposed = true;
    releaseResources();
}

} // namespace korvane
