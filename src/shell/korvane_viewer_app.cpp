/*
 * Builds the main window's widgets from the page outwards, each wrapper taking the one before it
 * as its child, and then relays application state to them. The theme and locale are set before the
 * first child exists. followLifecycle comes last because its handlers use the hosts and the page
 * made earlier. From then on, lifecycle changes reach the icon catalog host, the winter host and
 * the page, while focus changes go to the page alone.
 */
#include "shell/korvane_viewer_app.h"

#include "build_constants.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"
#include "seasonal/host/viewer_winter_host.h"
#include "shell/viewer_cloud_lifetime.h"
#include "shell/viewer_lifecycle_observer.h"
#include "shell/viewer_locale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>

namespace korvane {

namespace {

// Wraps `child` in a layout without margins.
void fill(QWidget *holder, QWidget *child)
{
    // The layout belongs to `holder`, and adding `child` makes `holder` its parent and so its
    // owner.
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace

KorvaneViewerApp::KorvaneViewerApp(KorvaneViewerAppInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("korvane-viewer-app"));
    prepareApplication();
    setWindowTitle(applicationTitle());

    const bool backgroundLaunch = m_inputs.siblingLaunch && m_inputs.siblingLaunch->background;
    m_backdrop = new ViewerTarnelBackdrop;
    m_backdrop->setChild(buildHome());
    // Overwrites whatever the caller supplied with the state at this moment; later changes arrive
    // through followLifecycle.
    m_inputs.iconCatalog.resumed =
        ViewerAppLifecycle::instance()->state() == ViewerAppLifecycleState::resumed;
    m_iconCatalogHost = new ViewerIconCatalogHost(m_backdrop, m_inputs.iconCatalog);
    // The intro wrapper is made even when it is not to play, so launchIntro() has a widget in both
    // cases.
    m_launchIntro =
        new ViewerLaunchIntro(m_iconCatalogHost, m_inputs.launchIntroEnabled && !backgroundLaunch);
    QWidget *outermost = m_launchIntro;
    // A background request has no screen of its own to decorate.
    if (!backgroundLaunch) {
        m_winterHost = new ViewerWinterHost(m_inputs.clock, m_inputs.cloudService, m_launchIntro);
        // The lifecycle signal reports only changes, so the starting state has to be set by hand.
        m_winterHost->setForeground(
            ViewerAppLifecycle::instance()->state() == ViewerAppLifecycleState::resumed);
        outermost = m_winterHost;
    }
    fill(this, outermost);
    followLifecycle();
}

QString KorvaneViewerApp::applicationTitle()
{
    return build::displayName();
}

void KorvaneViewerApp::prepareApplication()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The cast also fails for an application object without widget support; theme, locale and
    // display name are then all left alone.
    if (!app) {
        qWarning("The app root needs a QApplication.");
        return;
    }
    applyViewerTheme(*app, Brightness::light);
    installViewerLocale(*app);
    QGuiApplication::setApplicationDisplayName(applicationTitle());
}

QWidget *KorvaneViewerApp::buildHome()
{
    m_cloudLifetime = new ViewerCloudLifetime(m_inputs.cloudService, buildPage());
    m_updatePromptHost = new ViewerUpdatePromptHost(
        m_inputs.updateController, m_inputs.updateActions, m_cloudLifetime);
    return m_updatePromptHost;
}

QWidget *KorvaneViewerApp::buildPage()
{
    const ViewerPageInputs pageInputs{ .initialPaths = m_inputs.initialPaths,
        .invitationId = m_inputs.invitationId,
        .cloudService = m_inputs.cloudService,
        .updateController = m_inputs.updateController,
        .openPathsChanged = m_inputs.openPathsChanged,
        .siblingLaunch = m_inputs.siblingLaunch,
        .exit = m_inputs.exit };
    QWidget *page = m_inputs.pageFactory ? m_inputs.pageFactory(pageInputs) : nullptr;
    // A missing factory and a factory that returns null end the same way, so the wrappers always
    // get a page to hold.
    if (!page) {
        page = new QWidget;
        page->setObjectName(QStringLiteral("viewer-page-placeholder"));
    }
    m_page = page;
    return page;
}

void KorvaneViewerApp::followLifecycle()
{
    // With `this` as the context object, the connection ends when the window is destroyed.
    connect(ViewerAppLifecycle::instance(), &ViewerAppLifecycle::stateChanged, this,
        [this](ViewerAppLifecycleState state) {
            m_iconCatalogHost->appLifecycleChanged(state == ViewerAppLifecycleState::resumed);
            if (m_winterHost) {
                m_winterHost->setForeground(state == ViewerAppLifecycleState::resumed);
            }
            // m_page becomes null once the page is destroyed, and the cast then gives null, as it
            // does for a page that does not observe the lifecycle.
            if (auto *observer = dynamic_cast<ViewerLifecycleObserver *>(m_page.data())) {
                observer->appLifecycleChanged(state);
            }
        });
    // Records the view that already has the focus, so that the first signal is compared with the
    // real state and reported as a loss where it is one.
    m_focusedView = viewerViewIdOf(QGuiApplication::focusWindow());
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
        [this](QWindow *window) { focusWindowChanged(window); });
}

void KorvaneViewerApp::focusWindowChanged(QWindow *window)
{
    const ViewerViewId focusedView = viewerViewIdOf(window);
    if (focusedView == m_focusedView) {
        return; // the focus moved within one view, e.g. to a dialog of the window
    }
    const ViewerViewId lostView = m_focusedView;
    // Stored before the page is told, and even when no page listens, so the next change starts
    // from the right view.
    m_focusedView = focusedView;
    auto *observer = dynamic_cast<ViewerLifecycleObserver *>(m_page.data());
    if (!observer) {
        return;
    }
    // The loss is reported before the gain. Moving from view 5 to view 7 sends false for 5, then
    // true for 7; leaving the app (0) sends only the false.
    if (lostView != 0) {
        observer->windowFocusChanged(lostView, false);
    }
    if (focusedView != 0) {
        observer->windowFocusChanged(focusedView, true);
    }
}

} // namespace korvane
