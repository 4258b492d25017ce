/*
 * Ties a page's bridge link to the controller that carries out sibling launches. The controller
 * exists only after createBridge(), so a launch that comes earlier is dropped and cancel() has to
 * allow for its absence. The base class does its own part first in both createBridge() and
 * cancel(). useViewerSiblingLaunches installs the factory that builds all this for each page.
 */
#include "sync/page_sibling_launches.h"

#include "base/guarded_call.h"
#include "base/when_finished.h"
#include "platform/app_paths.h"
#include "platform/channel_messenger.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "sync/sibling_launch_controller.h"
#include "sync/viewer_sibling_launch_bridge.h"

namespace korvane {

PageSiblingLaunches::PageSiblingLaunches(ChannelMessenger &messenger,
    std::optional<WindowsTarnelBridgeLaunch> startLaunch, StoreFactory makeStore,
    std::unique_ptr<SiblingLaunchPage> page, std::shared_ptr<RealtimeTimers> timers)
    : PageTarnelLink(messenger, startLaunch, makeStore)
    , m_messenger(messenger)
    , m_makeStore(std::move(makeStore))
    , m_startsInBackground(startLaunch && startLaunch->background)
    , m_page(std::move(page))
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
{
}

PageSiblingLaunches::~PageSiblingLaunches() = default;

PageSiblingLaunches *PageSiblingLaunches::of(KorvaneViewerPage &page)
{
    // Null when the page was set up with another kind of sibling link.
    return dynamic_cast<PageSiblingLaunches *>(&page.sibling());
}

void PageSiblingLaunches::createBridge()
{
    PageTarnelLink::createBridge();
    // No request service is given: a request that reads well is left for the sibling to see
    // unanswered, one that does not is answered by the link with its error receipt.
    auto bridge = std::make_shared<ViewerSiblingLaunchBridge>(
        m_messenger, m_makeStore(), ViewerSiblingLaunchBridge::RequestHandler());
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
    // Two guards are needed: the outer one logs a throw while the launch is being started, the
    // inner one a failure carried by the future. The wait does not block, as the future has
    // finished by then; it is there to rethrow that failure.
    guardedCall(logFailure, [&] {
        whenFinished(m_controller.get(), m_controller->handleTarnelLaunch(launch),
            [](QFuture<void> done) { guardedCall(logFailure, [&] { done.waitForFinished(); }); });
    });
}

void useViewerSiblingLaunches(
    PageServices &services, const AppPaths &paths, SiblingLaunchSeamsFor seamsFor)
{
    services.sibling = [paths, seamsFor = std::move(seamsFor)](KorvaneViewerPage &page) {
        return std::make_unique<PageSiblingLaunches>(
            ChannelMessenger::process(), page.inputs().siblingLaunch,
            [paths] { return ViewerTarnelBridgeStore(paths); },
            std::make_unique<ViewerSiblingLaunchPage>(
                page, seamsFor ? seamsFor(page) : SiblingLaunchSeams{}),
            nullptr);
    };
}

} // namespace korvane
