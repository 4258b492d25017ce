#pragma once

#include "bridge/page/page_tarnel_link.h"
#include "cloud/realtime/realtime_timers.h"
#include "sync/page/viewer_sibling_launch_page.h"

#include <memory>

namespace korvane {

class AppPaths;
class SiblingLaunchController;
struct PageServices;
class ViewerCloudGateway;
class ViewerSiblingLaunchBridge;
class ViewerTarnelBridgeActions;
class ViewerTarnelBridgeService;

// The page's sibling link with the launches carried out on the page: the link's store, its
// subscription and "ready" (PageTarnelLink), the request service made when the page starts
// (over the page's cloud service and the actions on a link), and the SiblingLaunchController
// that takes each launch to it over the bridge folder and the host channel and answers the
// service's questions to the page (the connection dialog, a busy project, the room opening).
// The page's cloud synchronisation hands it every launch (`handleLaunch`); `cancel` also stops
// the background exit.
class PageSiblingLaunches : public PageTarnelLink
{
public:
    // The actions on a link that the request service dispatches to; none answers each such
    // request "cloud_unavailable".
    using ActionsFactory = std::function<std::shared_ptr<ViewerTarnelBridgeActions>()>;

    PageSiblingLaunches(ChannelMessenger &messenger,
        std::optional<WindowsTarnelBridgeLaunch> startLaunch, StoreFactory makeStore,
        std::unique_ptr<SiblingLaunchPage> page, std::shared_ptr<RealtimeTimers> timers,
        ViewerCloudGateway *cloud = nullptr, ActionsFactory actions = {});
    ~PageSiblingLaunches() override;

    // The page's own, when its sibling hooks are these; else none.
    static PageSiblingLaunches *of(KorvaneViewerPage &page);

    void createBridge() override;
    void cancel() override;

    // Takes one launch; a failure of showing the window or of the request service ends it
    // here (logged), as launches come from the host's listener. Nothing before createBridge.
    void handleLaunch(const WindowsTarnelBridgeLaunch &launch);

    // None before createBridge.
    SiblingLaunchController *controller() const { return m_controller.get(); }
    ViewerTarnelBridgeService *service() const { return m_service.get(); }

protected:
    // The request service answers every launch, also one whose request cannot be read.
    bool answersReads() const override { return false; }

private:
    ChannelMessenger &m_messenger;
    StoreFactory m_makeStore;
    bool m_startsInBackground = false;
    std::unique_ptr<SiblingLaunchPage> m_page;
    std::shared_ptr<RealtimeTimers> m_timers;
    ViewerCloudGateway *m_cloud = nullptr;
    ActionsFactory m_actions;
    std::unique_ptr<ViewerTarnelBridgeService> m_service;
    std::unique_ptr<SiblingLaunchController> m_controller;
};

// Gives the page its sibling link with the launches carried out on it, the bridge folder in
// the local application-data folder of `paths`; `seamsFor` gives each page what sibling
// launches need above the cloud synchronisation.
using SiblingLaunchSeamsFor = std::function<SiblingLaunchSeams(KorvaneViewerPage &page)>;
void useViewerSiblingLaunches(PageServices &services, const AppPaths &paths,
    SiblingLaunchSeamsFor seamsFor, PageSiblingLaunches::ActionsFactory actions = {});

} // namespace korvane
