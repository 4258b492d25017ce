#pragma once

#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "bridge/windows_tarnel_bridge_launch.h"
#include "shell/page/page_hooks.h"

#include <QFuture>
#include <QMetaObject>

#include <functional>
#include <optional>

namespace korvane {

class ChannelMessenger;

// The page's end of the sibling link: the bridge folder's store, the launches the host window
// delivers, and "ready" once the page can take them, so that the launches the host queued
// before (and every later one) arrive; the launch the program was started with is answered
// then too. For each launch its request is read off the UI thread; a request that cannot be
// read is answered with its error receipt. A request that reads well gets no receipt here, and
// the window stays as it is: carrying the launch out (and showing the window for it) is the
// page's.
class PageTarnelLink : public PageSiblingHooks
{
public:
    using StoreFactory = std::function<ViewerTarnelBridgeStore()>;

    PageTarnelLink(ChannelMessenger &messenger,
        std::optional<WindowsTarnelBridgeLaunch> startLaunch, StoreFactory makeStore);
    ~PageTarnelLink() override;

    void createBridge() override;
    // Every launch from the host reaches `handler` after it has been answered here.
    void subscribe(LaunchHandler handler) override;
    void ready() override;
    void cancel() override;

    // Reads the launch's request; the future ends once the request was read or its error
    // receipt written (or could not be).
    QFuture<void> answer(const WindowsTarnelBridgeLaunch &launch);

protected:
    // Whether the link reads each launch's request itself and answers one that cannot be read;
    // a link whose launches reach a request service leaves that to the service.
    virtual bool answersReads() const { return true; }

private:
    ChannelMessenger &m_messenger;
    std::optional<WindowsTarnelBridgeLaunch> m_startLaunch;
    StoreFactory m_makeStore;
    std::optional<ViewerTarnelBridgeStore> m_store;
    QMetaObject::Connection m_launches;
};

} // namespace korvane
