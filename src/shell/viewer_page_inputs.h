#pragma once

#include "bridge/windows_tarnel_bridge_launch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

class ViewerCloudGateway;
class ViewerUpdateController;

// What the app root hands the main page.
struct ViewerPageInputs
{
    QStringList initialPaths; // files to open at start
    std::optional<QString> invitationId; // a team invitation from an app link
    ViewerCloudGateway *cloudService = nullptr; // none without a configured cloud
    ViewerUpdateController *updateController = nullptr;
    // Receives the open paths after every change of the page's tabs.
    std::function<void(const QStringList &)> openPathsChanged;
    std::optional<WindowsTarnelBridgeLaunch> siblingLaunch;
    // Releases the cloud service and ends the process.
    std::function<void()> exit;
};

// Builds the main page; the root takes ownership of what it gives.
using ViewerPageFactory = std::function<QWidget *(const ViewerPageInputs &)>;

} // namespace korvane
