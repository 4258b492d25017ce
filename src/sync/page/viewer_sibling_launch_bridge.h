#pragma once

#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "sync/page/sibling_launch_bridge.h"

namespace korvane {

class ChannelMessenger;

// The sibling launches' bridge over the bridge folder's store and the host channel: the store's
// blocking reads and writes run off the UI thread. The request service is handed in as
// `RequestHandler`; without one a request is left as it is (no receipt).
class ViewerSiblingLaunchBridge : public SiblingLaunchBridge
{
public:
    using RequestHandler = std::function<QFuture<void>(
        const QString &path, bool background, std::function<void()> answeredOnItsOwn)>;

    ViewerSiblingLaunchBridge(
        ChannelMessenger &messenger, ViewerTarnelBridgeStore store, RequestHandler handler);

    QFuture<void> show() override;
    QFuture<void> handle(
        const QString &path, bool background, std::function<void()> answeredOnItsOwn) override;
    QFuture<void> writeReceipt(const QString &path, const Json &members) override;
    QFuture<std::optional<SiblingLaunchReceipt>> readReceipt(const QString &path) override;

private:
    ChannelMessenger &m_messenger;
    ViewerTarnelBridgeStore m_store;
    RequestHandler m_handler;
};

} // namespace korvane
