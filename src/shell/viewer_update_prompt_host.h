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

class ViewerUpdateDialog;

// Sits at the top of the home screen, shows its child unchanged and offers the updates that the
// controller finds. After its first frame it asks for one check; each time the controller counts
// a new finding and no offer is open, it shows the update dialog for it. An update found while
// a dialog is open is offered when that dialog closes.
class ViewerUpdatePromptHost : public QWidget
{
public:
    // Takes ownership of `child`; the controller stays the caller's.
    ViewerUpdatePromptHost(ViewerUpdateController *controller, ViewerUpdateActions actions,
        QWidget *child, QWidget *parent = nullptr);

    ViewerUpdateController *controller() const;
    // Moves the listener to another controller and looks at its findings.
    void setController(ViewerUpdateController *controller);
    const ViewerUpdateActions &actions() const { return m_actions; }
    QWidget *child() const { return m_child; }
    // The offer shown now, or none.
    ViewerUpdateDialog *dialog() const;
    int shownOffers() const { return m_shownOffers; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void controllerChanged();
    void showDialog(const ViewerUpdate &update);

    QPointer<ViewerUpdateController> m_controller;
    ViewerUpdateActions m_actions;
    QWidget *m_child;
    QPointer<ViewerUpdateDialog> m_dialog;
    QMetaObject::Connection m_listener;
    int m_shownOffers = 0;
    bool m_dialogOpen = false;
    bool m_checkStarted = false;
};

} // namespace korvane
