/*
 * Lays one child edge to edge inside the host, whose layout takes it over as a child widget, and
 * falls back to the system's local time when given an empty clock.
 */
#include "seasonal/viewer_winter_host.h"

#include <QVBoxLayout>

namespace korvane {

ViewerWinterHost::ViewerWinterHost(
    Clock clock, ViewerCloudGateway *cloud, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
    , m_cloud(cloud)
    , m_child(child)
{
    setObjectName(QStringLiteral("viewer-winter-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace korvane
