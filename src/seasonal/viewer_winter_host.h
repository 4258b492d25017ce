#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace korvane {

class ViewerCloudGateway;

// The place of the seasonal decorations around the whole app: it holds its child, the clock
// and the cloud service the season is read from, publishes no seasonal state and draws nothing
// of its own, so the child shows unchanged.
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
