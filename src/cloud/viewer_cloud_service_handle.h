#pragma once

#include <QPointer>

#include <memory>

namespace korvane {

class ViewerCloudService;

// The program's one cloud service, handed to the parts that work with it when the program is
// wired, before start-up has made the service: each asks for it when it needs it. Copies share
// the service; none until it is made, in a build without a cloud, and once it is gone.
class ViewerCloudServiceHandle
{
public:
    ViewerCloudServiceHandle();
    // A handle that holds `service` already (tests, and parts made after start-up).
    explicit ViewerCloudServiceHandle(ViewerCloudService *service);

    ViewerCloudService *service() const;
    // Hands every copy of this handle the service start-up made.
    void set(ViewerCloudService *service) const;

private:
    std::shared_ptr<QPointer<ViewerCloudService>> m_service;
};

} // namespace korvane
