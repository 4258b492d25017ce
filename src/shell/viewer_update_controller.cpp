#include "shell/viewer_update_controller.h"

namespace korvane {

ViewerUpdateController::ViewerUpdateController(QString channel,
    ViewerInstalledVersion installedVersion, QUrl manifestAddress, CheckOperation check,
    QObject *parent)
    : QObject(parent)
    , m_channel(std::move(channel))
    , m_installedVersion(std::move(installedVersion))
    , m_manifestAddress(std::move(manifestAddress))
    , m_check(std::move(check))
{
}

} // namespace korvane
