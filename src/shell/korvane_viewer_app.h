#pragma once

#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"
#include "shell/viewer_page_inputs.h"
#include "shell/viewer_update_prompt_host.h"
#include "shell/viewer_view_id.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QWindow;

namespace korvane {

class ViewerCloudLifetime;
class ViewerIconCatalogHost;
class ViewerLaunchIntro;
class ViewerTarnelBackdrop;
class ViewerWinterHost;

// What the entry point hands the app root.
struct KorvaneViewerAppInputs
{
    bool launchIntroEnabled = true; // false for a background sibling request
    std::optional<QString> invitationId;
    QStringList initialPaths;
    ViewerCloudGateway *cloudService = nullptr; // none without a configured cloud
    ViewerUpdateController *updateController = nullptr;
    ViewerUpdateActions updateActions; // download, installer, exit for update, open paths
    std::function<void(const QStringList &)> openPathsChanged;
    std::optional<WindowsTarnelBridgeLaunch> siblingLaunch;
    std::function<void()> exit; // releases the cloud service, then ends the process
    std::function<QDateTime()> clock; // the local clock; the system's when empty
    ViewerPageFactory pageFactory; // an empty placeholder page when empty
    ViewerIconCatalogHostInputs iconCatalog; // the built-in icons only when it makes no catalog
};

// The app's main window and the root of its screens. It makes the app light-themed and
// Slovenian and wraps the home, from the outside in, in the seasonal host (left out for a
// background sibling request), the launch intro (which plays only on an ordinary start), the
// icon catalog host and the backdrop. The home is the update prompt host around the cloud
// lifetime holder around the main page. Dialogs are windows of their own in Qt; the shared
// modal dialog draws its own barrier over this window.
//
// The root hands the page (when it implements ViewerLifecycleObserver) every lifecycle change
// and every change of the focused view.
class KorvaneViewerApp : public QWidget
{
public:
    // The build's display name, "Korvane Viewer DEV".
    static QString applicationTitle();

    explicit KorvaneViewerApp(KorvaneViewerAppInputs inputs, QWidget *parent = nullptr);

    // Each wrapper in order; the winter host is null for a background sibling request.
    ViewerWinterHost *winterHost() const { return m_winterHost; }
    ViewerLaunchIntro *launchIntro() const { return m_launchIntro; }
    ViewerIconCatalogHost *iconCatalogHost() const { return m_iconCatalogHost; }
    ViewerTarnelBackdrop *backdrop() const { return m_backdrop; }
    ViewerUpdatePromptHost *updatePromptHost() const { return m_updatePromptHost; }
    ViewerCloudLifetime *cloudLifetime() const { return m_cloudLifetime; }
    QWidget *page() const { return m_page; }

    // Qt's focused window moved to `window` (none when the app lost the focus); hands the
    // page the views that lost and gained the focus.
    void focusWindowChanged(QWindow *window);

private:
    static void prepareApplication();
    QWidget *buildHome();
    QWidget *buildPage();
    void followLifecycle();

    KorvaneViewerAppInputs m_inputs;
    ViewerWinterHost *m_winterHost = nullptr;
    ViewerLaunchIntro *m_launchIntro = nullptr;
    ViewerIconCatalogHost *m_iconCatalogHost = nullptr;
    ViewerTarnelBackdrop *m_backdrop = nullptr;
    ViewerUpdatePromptHost *m_updatePromptHost = nullptr;
    ViewerCloudLifetime *m_cloudLifetime = nullptr;
    QPointer<QWidget> m_page;
    ViewerViewId m_focusedView = 0;
};

} // namespace korvane
