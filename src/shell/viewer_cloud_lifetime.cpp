#include "shell/viewer_cloud_lifetime.h"

#include "cloud/viewer_cloud_gateway.h"
#include "shell/viewer_app_lifecycle.h"

#include <QDebug>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

ViewerCloudLifetime::ViewerCloudLifetime(
    ViewerCloudGateway *service, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_child(child)
{
    setObjectName(QStringLiteral("viewer-cloud-lifetime"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    connect(ViewerAppLifecycle::instance(), &ViewerAppLifecycle::stateChanged, this,
        [this](ViewerAppLifecycleState state) {
            if (state == ViewerAppLifecycleState::detached) {
                release(m_service);
            }
        });
}

ViewerCloudLifetime::~ViewerCloudLifetime()
{
    // The lifecycle connection ends with QObject's destructor, which runs after this one: no
    // lifecycle change can arrive in between on the UI thread. The page ends first, while the
    // service still serves its own end.
    delete m_child;
    release(m_service);
}

ViewerCloudGateway *ViewerCloudLifetime::cloudService() const
{
    return m_service;
}

void ViewerCloudLifetime::setCloudService(ViewerCloudGateway *service)
{
    if (service == m_service) {
        return;
    }
    release(m_service);
    m_service = service;
}

void ViewerCloudLifetime::release(ViewerCloudGateway *service)
{
    if (!service) {
        return;
    }
    try {
        service->dispose();
    } catch (const std::exception &failure) {
        qWarning() << "Releasing the cloud service failed:" << failure.what();
    } catch (...) {
        qWarning() << "Releasing the cloud service failed.";
    }
}

} // namespace korvane
