#include "cloud/viewer_cloud_gateway.h"

namespace korvane {

ViewerCloudGateway::ViewerCloudGateway(QObject *parent)
    : QObject(parent)
{
}

QFuture<bool> ViewerCloudGateway::isViewerAdmin()
{
    return QtFuture::makeReadyFuture(false);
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
