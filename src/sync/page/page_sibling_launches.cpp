/*
 * Carries launches that reach the page through to the request service and back to the page.
 * createBridge makes the service, then the bridge that calls it, then the controller that owns the
 * launch handling; before that, handleLaunch does nothing. The service's questions travel the
 * other way, through callbacks that look up the controller when they are called.
 */
#include "sync/page/page_sibling_launches.h"

#include "base/guarded_call.h"
#include "base/when_finished.h"
#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "platform/app_paths.h"
#include "platform/channel_messenger.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "sync/page/sibling_launch_controller.h"
#include "sync/page/viewer_sibling_launch_bridge.h"

namespace korvane {

// The base class is initialised before the members, so it receives makeStore before the member
// takes it by move. The background flag is read only when there is a start launch, and is
// otherwise false.
PageSiblingLaunches::PageSiblingLaunches(ChannelMessenger &messenger,
    std::optional<WindowsTarnelBridgeLaunch> startLaunch, StoreFactory makeStore,
    std::unique_ptr<SiblingLaunchPage> page, std::shared_ptr<RealtimeTimers> timers,
    ViewerCloudGateway *cloud, ActionsFactory actions)
    : PageTarnelLink(messenger, startLaunch, makeStore)
    , m_messenger(messenger)
    , m_makeStore(std::move(makeStore))
    , m_startsInBackground(startLaunch && startLaunch->background)
    , m_page(std::move(page))
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
    , m_cloud(cloud)
    , m_actions(std::move(actions))
{
}

// The controller goes before the service whose runs it waits for.
PageSiblingLaunches::~PageSiblingLaunches()
{
    m_controller.reset();
    m_service.reset();
}

PageSiblingLaunches *PageSiblingLaunches::of(KorvaneViewerPage &page)
{
    return dynamic_cast<PageSiblingLaunches *>(&page.sibling());
}

void PageSiblingLaunches::createBridge()
{
    PageTarnelLink::createBridge();
    // The service and the bridge are given the same store.
    const ViewerTarnelBridgeStore store = m_makeStore();
    // The page's operations ask the controller, made next, at the time they are called.
    ViewerTarnelBridgeService::PageOperations operations;
    operations.chooseConnection = [this](const ViewerTarnelRequest &request,
                                      const QList<ViewerCloudProject> &projects) {
        // Captures this, not the controller, which does not exist yet. Without a controller the
        // answer is no choice.
        return m_controller
            ? m_controller->chooseConnection(request, projects)
            : QtFuture::makeReadyFuture(std::optional<ViewerTarnelConnectionChoice>());
    };
    operations.isProjectBusy = [this](const QString &projectId) {
        // Without a controller nobody can tell, so the project counts as busy.
        return !m_controller || m_controller->isProjectBusy(projectId);
    };
    operations.openRoom = [this](const ViewerTarnelBridgeResult &result) {
        return m_controller ? m_controller->openTarnelRoom(result) : QtFuture::makeReadyFuture();
    };
    m_service = std::make_unique<ViewerTarnelBridgeService>(
        store, m_cloud, std::move(operations), m_actions ? m_actions() : nullptr);
    // The bridge is shared and could outlast the service; the QPointer then turns null and the
    // request ends as a finished future instead of reaching a deleted object.
    auto bridge = std::make_shared<ViewerSiblingLaunchBridge>(m_messenger, store,
        [service = QPointer<ViewerTarnelBridgeService>(m_service.get())](
            const QString &path, bool background, std::function<void()> answeredOnItsOwn) {
            return service ? service->handle(path, background, std::move(answeredOnItsOwn))
                           : QtFuture::makeReadyFuture();
        });
    // The page and timers are passed by reference and stay owned here, so they have to outlive the
    // controller.
    m_controller = std::make_unique<SiblingLaunchController>(
        *m_page, std::move(bridge), *m_timers, m_startsInBackground);
}

void PageSiblingLaunches::cancel()
{
    PageTarnelLink::cancel();
    if (m_controller) {
        m_controller->cancel();
    }
}

void PageSiblingLaunches::handleLaunch(const WindowsTarnelBridgeLaunch &launch)
{
    if (!m_controller) {
        return;
    }
    // Two guards are needed: the outer one catches a throw while the launch is being started, the
    // inner one a failure stored in the future, which waitForFinished rethrows.
    guardedCall(logFailure, [&] {
        whenFinished(m_controller.get(), m_controller->handleTarnelLaunch(launch),
            [](QFuture<void> done) { guardedCall(logFailure, [&] { done.waitForFinished(); }); });
    });
}

void useViewerSiblingLaunches(PageServices &services, const AppPaths &paths,
    SiblingLaunchSeamsFor seamsFor, PageSiblingLaunches::ActionsFactory actions)
{
    // Everything is captured by value because the factory runs later, once for each page. The null
    // timers make the constructor choose Qt's, and an empty seamsFor gives default seams.
    services.sibling = [paths, seamsFor = std::move(seamsFor), actions = std::move(actions)](
                           KorvaneViewerPage &page) {
        return std::make_unique<PageSiblingLaunches>(
            ChannelMessenger::process(), page.inputs().siblingLaunch,
            [paths] { return ViewerTarnelBridgeStore(paths); },
            std::make_unique<ViewerSiblingLaunchPage>(
                page, seamsFor ? seamsFor(page) : SiblingLaunchSeams{}),
            nullptr, page.inputs().cloudService, actions);
    };
}

} // namespace korvane
