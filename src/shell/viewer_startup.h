#pragma once

#include "base/instant.h"
#include "bridge/windows_tarnel_bridge_launch.h"
#include "platform/app_paths.h"
#include "shell/korvane_viewer_app.h"
#include "shell/viewer_launch_request.h"
#include "shell/viewer_page_inputs.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudGateway;
class ViewerUpdateController;
class ViewerUpdateService;

// The host program's window that holds the app's root, and whether it waits hidden until the
// app asks to be shown.
struct ViewerHostWindow
{
    QWidget *window = nullptr;
    bool startHidden = false;
};

// What start-up takes from the system, so that tests can hand in their own folders and clock.
struct ViewerStartupEnvironment
{
    AppPaths paths = AppPaths(PathPolicy::portable(), std::nullopt);
    QString workingDir;
    std::function<Instant()> now;
    // Paths an update queued for reopening; never fails (an empty list when there are none).
    // When empty, the update service reads them.
    std::function<QStringList()> consumeRelaunchPaths;
    // The updater of this build; without one the update controller stays idle.
    std::function<std::unique_ptr<ViewerUpdateService>()> updateService;
    // The cloud service of this build, or none; a failure also leaves the app without one.
    std::function<std::unique_ptr<ViewerCloudGateway>()> initializeCloud;
    // Ends the process with the given exit code (the event loop's exit in the program).
    std::function<void(int)> exitProcess;
    // How the app keeps its icon catalog; offline (the built-in icons) when empty.
    std::function<ViewerIconCatalogHostInputs()> iconCatalog;
    // Puts the app's root into the host program's window (the window then owns it); without
    // it the root is the window.
    std::function<ViewerHostWindow(QWidget *app)> hostWindow;

    // The process's paths, working folder, clock and exit; the program's wiring table fills
    // the updater, the cloud service, the icon catalog and the host window.
    static ViewerStartupEnvironment system();
};

// The app's start-up, in its fixed order: the sibling launch from the unchanged arguments, the
// build identity file (failures ignored), the relaunch paths, the cloud service, the launch
// request, the open-paths list and the update controller; then `start` builds the window and,
// after its first frame, sets its title (also over the host window's channel).
//
// It owns what lives as long as the process: the cloud service, the update controller and the
// open-paths list, which the page replaces after every change of its tabs and the updater reads
// to reopen the same files.
class ViewerStartup : public QObject
{
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 720;

    ViewerStartup(const QStringList &arguments, ViewerStartupEnvironment environment,
        ViewerPageFactory pageFactory = {});
    ~ViewerStartup() override;

    const std::optional<WindowsTarnelBridgeLaunch> &siblingLaunch() const
    {
        return m_siblingLaunch;
    }
    const ViewerLaunchRequest &launchRequest() const { return m_request; }
    ViewerCloudGateway *cloudService() const { return m_cloudService.get(); }
    ViewerUpdateController *updateController() const { return m_updateController.get(); }
    ViewerUpdateService *updateService() const { return m_updateService.get(); }
    const QStringList &openPaths() const { return m_openPaths; }

    // Builds the app root in a 1280 by 720 window (the host's, when there is one) and shows it
    // unless the host starts hidden. The window is the caller's to delete (or is deleted with
    // this object).
    KorvaneViewerApp *start();
    KorvaneViewerApp *window() const { return m_window; }

Q_SIGNALS:
    // The window's first frame was drawn and its title set.
    void firstFrameShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeBuildIdentity();
    void createCloudService();
    void releaseCloudService();

    ViewerStartupEnvironment m_environment;
    ViewerPageFactory m_pageFactory;
    std::optional<WindowsTarnelBridgeLaunch> m_siblingLaunch;
    ViewerLaunchRequest m_request;
    std::unique_ptr<ViewerCloudGateway> m_cloudService;
    std::unique_ptr<ViewerUpdateService> m_updateService; // outlives the controller using it
    std::unique_ptr<ViewerUpdateController> m_updateController;
    QStringList m_openPaths;
    QPointer<KorvaneViewerApp> m_window;
    QPointer<QWidget> m_topLevel; // the host window, or the app's root itself
    bool m_titleSet = false;
};

} // namespace korvane
