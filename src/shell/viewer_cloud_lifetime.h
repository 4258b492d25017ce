#pragma once

#include <QPointer>
#include <QWidget>

namespace korvane {

class ViewerCloudGateway;

// Holds the process's cloud service around the main page and releases it (disposes it) when
// the app is detached (see ViewerAppLifecycle), when it is given another service (the old one)
// and when the holder itself goes away, after the page it holds: a call still in flight, which
// the release ends, then finds no page to change while its widgets are taken down. The service
// stays the entry point's to delete; its dispose does the work only once, so the exit action
// disposing it again is harmless.
class ViewerCloudLifetime : public QWidget
{
public:
    // Takes ownership of `child`; `service` may be null (no cloud in this build).
    ViewerCloudLifetime(ViewerCloudGateway *service, QWidget *child, QWidget *parent = nullptr);
    ~ViewerCloudLifetime() override;

    ViewerCloudGateway *cloudService() const;
    // Takes `service` in place of the current one, which is released first.
    void setCloudService(ViewerCloudGateway *service);
    QWidget *child() const { return m_child; }

    // Disposes `service` (when there is one). Every failure of the disposal is swallowed: the
    // app is on its way out and nothing could be done about it.
    static void release(ViewerCloudGateway *service);

private:
    QPointer<ViewerCloudGateway> m_service;
    QPointer<QWidget> m_child;
};

} // namespace korvane
