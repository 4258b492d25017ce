#pragma once

#include "shell/viewer_update.h"

#include <QFuture>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace korvane {

class ViewerUpdateController;

// What the update prompt needs besides the controller to install a found update.
struct ViewerUpdateActions
{
    using ProgressCallback = std::function<void(const ViewerUpdateDownloadProgress &)>;

    // Downloads the installer and checks its size and SHA-256; gives the installer's path.
    std::function<QFuture<QString>(const ViewerUpdate &, ProgressCallback)> downloadAndVerify;
    // Hands the verified installer over, with the paths to reopen; false when it did not start.
    std::function<QFuture<bool>(
        const QString &installerPath, const ViewerUpdate &, const QStringList &reopenPaths)>
        launchInstaller;
    // Ends the process at once (the installer has taken over).
    std::function<void()> exitForUpdate;
    // The paths open now, to reopen after the update.
    std::function<QStringList()> currentOpenPaths;
};

// Sits at the top of the home screen and offers updates that the controller finds. For now it
// shows its child unchanged; the prompt itself comes with the update service.
class ViewerUpdatePromptHost : public QWidget
{
public:
    // Takes ownership of `child`; the controller stays the caller's.
    ViewerUpdatePromptHost(ViewerUpdateController *controller, ViewerUpdateActions actions,
        QWidget *child, QWidget *parent = nullptr);

    ViewerUpdateController *controller() const;
    const ViewerUpdateActions &actions() const { return m_actions; }
    QWidget *child() const { return m_child; }

private:
    QPointer<ViewerUpdateController> m_controller;
    ViewerUpdateActions m_actions;
    QWidget *m_child;
};

} // namespace korvane
