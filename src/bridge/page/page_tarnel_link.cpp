/*
 * Answers launches by reading their request in the background, and writes an error receipt when
 * that read throws. createBridge() must run before launches can be answered, because answer()
 * finishes at once while there is no store. The launch given to the constructor waits for ready();
 * later ones come through the connection made in subscribe().
 */
#include "bridge/page/page_tarnel_link.h"

#include "base/async.h"
#include "bridge/store/viewer_tarnel_read_rejection.h"
#include "bridge/windows_tarnel_bridge.h"
#include "platform/channel_messenger.h"

namespace korvane {

PageTarnelLink::PageTarnelLink(ChannelMessenger &messenger,
    std::optional<WindowsTarnelBridgeLaunch> startLaunch, StoreFactory makeStore)
    : m_messenger(messenger)
    , m_startLaunch(std::move(startLaunch))
    , m_makeStore(std::move(makeStore))
{
}

PageTarnelLink::~PageTarnelLink()
{
    // The connection has no context object and its lambda captures this, so it must be cut before
    // the link goes away.
    QObject::disconnect(m_launches);
}

void PageTarnelLink::createBridge()
{
    m_store = m_makeStore();
}

void PageTarnelLink::subscribe(LaunchHandler handler)
{
    QObject::disconnect(m_launches);
    m_launches = QObject::connect(&WindowsTarnelBridge::requests(), &WindowsTarnelBridge::launched,
        [this, handler = std::move(handler)](const WindowsTarnelBridgeLaunch &launch) {
            if (answersReads()) {
                answer(launch);
            }
            if (handler) {
                handler(launch);
            }
        });
}

void PageTarnelLink::ready()
{
    WindowsTarnelBridge::ready(m_messenger);
    // Emptying the member means a repeated ready() cannot answer the start launch twice.
    if (const auto start = std::exchange(m_startLaunch, std::nullopt); start && answersReads()) {
        answer(*start);
    }
}

void PageTarnelLink::cancel()
{
    QObject::disconnect(m_launches);
}

QFuture<void> PageTarnelLink::answer(const WindowsTarnelBridgeLaunch &launch)
{
    if (!m_store) {
        return QtFuture::makeReadyFuture();
    }
    // The task owns copies of the store and path, so it never touches the link.
    return runInBackground([store = *m_store, path = launch.path] {
        try {
            store.read(path);
        } catch (...) {
            try {
                rejectFailedTarnelRead(store, path, std::current_exception());
            } catch (...) {
                // The receipt could not be written either; the sibling sees none.
            }
        }
    });
}

} // namespace korvane
