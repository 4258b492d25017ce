#include "cloud/viewer_cloud_service_handle.h"

#include "cloud/viewer_cloud_service.h"

namespace korvane {

ViewerCloudServiceHandle::ViewerCloudServiceHandle()
    : m_service(std::make_shared<QPointer<ViewerCloudService>>())
{
}

ViewerCloudServiceHandle::ViewerCloudServiceHandle(ViewerCloudService *service)
    : m_service(std::make_shared<QPointer<ViewerCloudService>>(service))
{
}

ViewerCloudService *ViewerCloudServiceHandle::service() const
{
    return m_service->data();
}

void ViewerCloudServiceHandle::set(ViewerCloudService *service) const
{
    *m_service = service;
}

} // namespace korvane
