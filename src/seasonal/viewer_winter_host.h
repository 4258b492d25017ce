#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace korvane {

class ViewerCloudGateway;

// The seasonal decorations around the whole app. For now it shows its child unchanged: the
// season's check (by the local clock, and the cloud account's preview) comes with the
// decorations themselves.
class ViewerWinterHost : public QWidget
{
public:
    using Clock = std::function<QDateTime()>;

    // Takes ownership of `child`; `cloud` (may be null) stays the caller's.
    ViewerWinterHost(
        Clock clock, ViewerCloudGateway *cloud, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    ViewerCloudGateway *cloudService() const { return m_cloud; }
    QDateTime now() const { return m_clock(); }

private:
    Clock m_clock;
    ViewerCloudGateway *m_cloud;
    QWidget *m_child;
};

} // namespace korvane
