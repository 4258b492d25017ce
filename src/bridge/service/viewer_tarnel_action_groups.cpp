/*
 * Forwards each group of actions to the handler set for it, or to the base class's own version
 * when that pointer is null.
 */
#include "bridge/service/viewer_tarnel_action_groups.h"

namespace korvane {

// Shares ownership of the handlers, so they live at least as long as this object. Any of them may
// be null, which each call tests anew.
ViewerTarnelActionGroups::ViewerTarnelActionGroups(Handlers handlers)
    : m_handlers(std::move(handlers))
{
}

QFuture<void> ViewerTarnelActionGroups::connectOrSync(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    // The class name in front makes the fallback a non-virtual call; without it the method would
    // call itself without end.
    return m_handlers.connectOrSync
        ? m_handlers.connectOrSync->connectOrSync(service, std::move(run))
        : ViewerTarnelBridgeActions::connectOrSync(service, std::move(run));
}

QFuture<void> ViewerTarnelActionGroups::liveLink(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    return m_handlers.liveLink ? m_handlers.liveLink->liveLink(service, std::move(run))
                               : ViewerTarnelBridgeActions::liveLink(service, std::move(run));
}

QFuture<void> ViewerTarnelActionGroups::openReadOnly(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    return m_handlers.openReadOnly
        ? m_handlers.openReadOnly->openReadOnly(service, std::move(run))
        : ViewerTarnelBridgeActions::openReadOnly(service, std::move(run));
}

QFuture<void> ViewerTarnelActionGroups::retarget(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    // Only the chosen branch is evaluated, so the run is moved once although both name it.
    return m_handlers.retarget ? m_handlers.retarget->retarget(service, std::move(run))
                               : ViewerTarnelBridgeActions::retarget(service, std::move(run));
}

} // namespace korvane
