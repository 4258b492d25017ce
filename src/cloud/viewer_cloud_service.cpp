#include "cloud/viewer_cloud_service.h"

namespace korvane {

ViewerCloudService::ViewerCloudService(QObject *parent)
    : QObject(parent)
{
}

void ViewerCloudService::dispose()
{
    if (m_disposed) {
        return;
    }
    // Marked first: a release that fails half-way is not tried again.
    m_disposed = true;
    releaseResources();
}

} // namespace korvane
