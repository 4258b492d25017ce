/*
 * Joins the sibling launches to the bridge folder and the host channel. Showing the window goes
 * over the channel, requests go to the handler, and receipts go through the store in background
 * tasks.
 */
#include "sync/page/viewer_sibling_launch_bridge.h"

#include "base/async.h"
#include "bridge/windows_tarnel_bridge.h"

namespace korvane {

ViewerSiblingLaunchBridge::ViewerSiblingLaunchBridge(
    ChannelMessenger &messenger, ViewerTarnelBridgeStore store, RequestHandler handler)
    : m_messenger(messenger)
    , m_store(std::move(store))
    , m_handler(std::move(handler))
{
}

QFuture<void> ViewerSiblingLaunchBridge::show()
{
    return WindowsTarnelBridge::show(m_messenger);
}

QFuture<void> ViewerSiblingLaunchBridge::handle(
    const QString &path, bool background, std::function<void()> answeredOnItsOwn)
{
    // Calling an empty std::function would throw, so a missing handler gives a finished future,
    // and answeredOnItsOwn is not called.
    if (!m_handler) {
        return QtFuture::makeReadyFuture();
    }
    return m_handler(path, background, std::move(answeredOnItsOwn));
}

QFuture<void> ViewerSiblingLaunchBridge::writeReceipt(const QString &path, const Json &members)
{
    // The task owns copies of the store, path and members, so it does not depend on this object
    // while it runs.
    return runInBackground(
        [store = m_store, path, members] { store.receipt(store.read(path), members); });
}

QFuture<std::optional<SiblingLaunchReceipt>> ViewerSiblingLaunchBridge::readReceipt(
    const QString &path)
{
    return runInBackground([store = m_store, path]() -> std::optional<SiblingLaunchReceipt> {
        const ViewerTarnelEnvelope envelope = store.read(path);
        std::optional<Json> receipt = store.readReceipt(envelope);
        // No receipt is an ordinary answer, kept apart from a failed read, which throws inside the
        // task.
        if (!receipt) {
            return std::nullopt;
        }
        return SiblingLaunchReceipt{ envelope.file, std::move(*receipt) };
    });
}

} // namespace korvane
