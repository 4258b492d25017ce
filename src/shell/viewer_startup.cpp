/*
 * Puts together the services that live as long as the process, then the window that uses them. The
 * constructor reads the arguments and makes the updater, the cloud service and the update
 * controller; start() hands bare pointers and callbacks to these into the app root, so this object
 * has to outlive their use. An event filter on the native window waits for its first exposure,
 * after which the title is set and firstFrameShown goes out. The destructor deletes the window
 * before it releases the cloud service.
 */
#include "shell/viewer_startup.h"

#include "build_constants.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/korvane_viewer_app.h"
#include "shell/update/viewer_update_service.h"
#include "shell/viewer_build_identity_store.h"
#include "shell/viewer_update_controller.h"
#include "shell/window_channels/windows_presentation_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace korvane {

namespace {

// The release manifest of this build's channel: https on the update host, the channel lower-cased.
QUrl manifestAddress()
{
    return QUrl(QStringLiteral("https://") + build::updateHost()
        + QStringLiteral("/updates/viewer/") + build::channel().toLower()
        + QStringLiteral("/latest.json"));
}

// Without an updater a check reports the state it started in.
QFuture<ViewerUpdateCheckResult> idleCheck()
{
    return QtFuture::makeReadyFuture(ViewerUpdateCheckResult{});
}

} // namespace

ViewerStartupEnvironment ViewerStartupEnvironment::system()
{
    ViewerStartupEnvironment environment;
    environment.paths = AppPaths::system();
    environment.workingDir = QDir::currentPath();
    environment.now = [] { return Instant::now(); };
    // This asks the event loop to end and then returns, so code after a call to exitProcess still
    // runs.
    environment.exitProcess = [](int code) { QCoreApplication::exit(code); };
    return environment;
}

ViewerStartup::ViewerStartup(const QStringList &arguments, ViewerStartupEnvironment environment,
    ViewerPageFactory pageFactory)
    : m_environment(std::move(environment))
    , m_pageFactory(std::move(pageFactory))
{
    m_siblingLaunch = WindowsTarnelBridgeLaunch::fromArguments(arguments);
    writeBuildIdentity();
    // The updater has to exist before the relaunch paths are read, since it supplies them when the
    // environment has no reader of its own.
    if (m_environment.updateService) {
        m_updateService = m_environment.updateService();
    }
    QStringList relaunchPaths;
    if (m_environment.consumeRelaunchPaths) {
        relaunchPaths = m_environment.consumeRelaunchPaths();
    } else if (m_updateService) {
        relaunchPaths = m_updateService->consumeRelaunchPaths();
    }
    createCloudService();
    m_request = ViewerLaunchRequest::fromArguments(
        arguments, relaunchPaths, m_environment.paths.pathPolicy(), m_environment.workingDir);
    // The updater can ask for the open paths before the page has reported a change, so the list
    // starts with the launch paths.
    m_openPaths = m_request.paths;
    ViewerUpdateController::CheckOperation check = idleCheck;
    if (ViewerUpdateService *service = m_updateService.get()) {
        check = [service] { return service->checkDetailed(); };
    }
    m_updateController = std::make_unique<ViewerUpdateController>(build::channel(),
        ViewerInstalledVersion{ build::version(), build::buildNumber },
        m_updateService ? m_updateService->manifestAddress() : manifestAddress(), check);
}

ViewerStartup::~ViewerStartup()
{
    // The window holds the page, which may still hold the cloud service and the controller.
    delete m_window;
    // Without a host window both pointers mean the same widget. The first delete then clears this
    // QPointer too, and deleting null does nothing.
    delete m_topLevel;
    releaseCloudService();
}

void ViewerStartup::writeBuildIdentity()
{
    // The file only informs outside tools: nothing at start depends on it.
    try {
        // Falls back to the real clock when the environment has none, because calling an empty
        // std::function throws.
        ViewerBuildIdentityStore::writeCurrent(
            m_environment.paths, m_environment.now ? m_environment.now() : Instant::now());
    } catch (...) {
    }
}

void ViewerStartup::createCloudService()
{
    // A build whose cloud cannot be set up runs without it, with no message at start.
    try {
        if (m_environment.initializeCloud) {
            m_cloudService = m_environment.initializeCloud();
        }
    } catch (...) {
        m_cloudService.reset();
    }
}

void ViewerStartup::releaseCloudService()
{
    if (!m_cloudService) {
        return;
    }
    try {
        // The exit callback and the destructor both come here, so dispose() can be called twice
        // and has to allow it. The object itself is kept, as the page may still hold its pointer.
        // A failure is swallowed so that the shutdown goes on.
        m_cloudService->dispose();
    } catch (...) {
    }
}

KorvaneViewerApp *ViewerStartup::start()
{
    KorvaneViewerAppInputs inputs;
    // The intro is left out just for a sibling launch marked as background; an ordinary launch has
    // no sibling launch and keeps it.
    inputs.launchIntroEnabled = !(m_siblingLaunch && m_siblingLaunch->background);
    inputs.invitationId = m_request.invitationId;
    inputs.initialPaths = m_request.paths;
    inputs.cloudService = m_cloudService.get();
    inputs.updateController = m_updateController.get();
    if (ViewerUpdateService *service = m_updateService.get()) {
        inputs.updateActions.downloadAndVerify =
            [service](
                const ViewerUpdate &update, ViewerUpdateActions::ProgressCallback onProgress) {
                return service->downloadAndVerify(update, std::move(onProgress));
            };
        inputs.updateActions.launchInstaller = [service](const QString &installer,
                                                   const ViewerUpdate &update,
                                                   const QStringList &paths) {
            return service->launchVerifiedInstaller(installer, update, paths);
        };
    }
    inputs.updateActions.exitForUpdate = [this] { m_environment.exitProcess(0); };
    // Read at the moment of the call, so the updater gets the tabs open then and not those at
    // start.
    inputs.updateActions.currentOpenPaths = [this] { return m_openPaths; };
    inputs.openPathsChanged = [this](const QStringList &paths) { m_openPaths = paths; };
    inputs.siblingLaunch = m_siblingLaunch;
    inputs.exit = [this] {
        // Released before the exit is asked for, while the event loop still runs.
        releaseCloudService();
        m_environment.exitProcess(0);
    };
    inputs.pageFactory = m_pageFactory;
    if (m_environment.iconCatalog) {
        inputs.iconCatalog = m_environment.iconCatalog();
    }

    m_window = new KorvaneViewerApp(std::move(inputs));
    ViewerHostWindow host{ m_window, false };
    if (m_environment.hostWindow) {
        host = m_environment.hostWindow(m_window);
    }
    m_topLevel = host.window;
    m_topLevel->resize(kInitialWidth, kInitialHeight);
    // Before the native window exists windowHandle() gives null, and the filter below could not be
    // in place before show() brings the first exposure.
    m_topLevel->createWinId(); // the native window, watched for its first exposure
    if (QWindow *handle = m_topLevel->windowHandle()) {
        handle->installEventFilter(this);
    }
    // A window that starts hidden keeps the filter, so its title is set once the host shows it.
    if (!host.startHidden) {
        m_topLevel->show();
    }
    return m_window;
}

bool ViewerStartup::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWindow *>(watched);
    // An expose event also arrives when a window stops being visible, so isExposed() is checked as
    // well. The flag lets the title step run once.
    if (handle && event->type() == QEvent::Expose && handle->isExposed() && !m_titleSet) {
        m_titleSet = true;
        handle->removeEventFilter(this);
        // The exposed window draws its first frame now; the title follows that frame.
        QTimer::singleShot(0, this, [this] {
            // The window can be deleted before the timer fires; the QPointer is null then, and the
            // signal still goes out.
            if (m_window) {
                m_window->setWindowTitle(build::displayName());
            }
            WindowsPresentationController::setWindowTitle();
            Q_EMIT firstFrameShown();
        });
    }
    // The base gives false, which lets the event go on to the window so that it can draw.
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
