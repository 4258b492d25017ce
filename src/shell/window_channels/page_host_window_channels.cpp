/*
 * Joins a page to the host window around it. A factory placed in the page's services builds the
 * hooks object on the process's messenger; presentation actions from the window channel then
 * change the workspace, and drops reported by the host go to the drop handling of the open tabs.
 * The object keeps references to page and messenger, so both must outlive it. The shortcut handler
 * captures the object, so removePresentationShortcut belongs before its destruction.
 */
#include "shell/window_channels/page_host_window_channels.h"

#include "platform/channel_messenger.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_services.h"
#include "shell/tabs/page_drops.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/window_channels/windows_drop_receiver.h"
#include "shell/window_channels/windows_presentation_controller.h"

namespace korvane {

PageHostWindowChannels::PageHostWindowChannels(KorvaneViewerPage &page, ChannelMessenger &messenger)
    : m_page(page)
    , m_messenger(messenger)
{
}

PageHostWindowChannels::~PageHostWindowChannels()
{
    QObject::disconnect(m_drops);
}

void PageHostWindowChannels::registerPresentationShortcut()
{
    WindowsPresentationController::setShortcutHandler(
        [this](const QString &action) { handlePresentationShortcut(action); }, m_messenger);
}

void PageHostWindowChannels::removePresentationShortcut()
{
    // An empty handler takes the window channel's handler away. The host is told to leave
    // presentation just when the workspace presents; the workspace's own state is not changed
    // here.
    WindowsPresentationController::setShortcutHandler({}, m_messenger);
    if (m_page.workspace().isPresenting()) {
        WindowsPresentationController::setEnabled(false, m_messenger);
    }
}

void PageHostWindowChannels::handlePresentationShortcut(const QString &action)
{
    if (!m_page.liveness().isMounted() || m_page.liveness().isDisposing()) {
        return;
    }
    PageWorkspaceHooks &workspace = m_page.workspace();
    if (action == u"toggle") {
        workspace.togglePresentationMode();
    } else if (action == u"exit" && workspace.isPresenting()) {
        workspace.setPresentationMode(false);
    }
}

// The receiver is the process's when the messenger is; a page on its own messenger (tests)
// listens to a receiver of its own.
void PageHostWindowChannels::subscribeDrops()
{
    WindowsDropReceiver *receiver = &m_messenger == &ChannelMessenger::process()
        ? &WindowsDropReceiver::instance()
        : m_page.findChild<WindowsDropReceiver *>();
    // Reusing the page's own receiver keeps a second subscription from making another one for the
    // same channel.
    if (!receiver) {
        receiver = new WindowsDropReceiver(m_messenger, &m_page);
    }
    // With `drops` as the context object Qt ends the connection when it is destroyed, so the
    // captured pointer is not used after that.
    PageDrops *drops = &m_page.openTabs().drops();
    m_drops = QObject::connect(receiver, &WindowsDropReceiver::dropped, drops,
        [drops](const WindowsDropEvent &event) { drops->handleDroppedEvent(event); });
}

void PageHostWindowChannels::cancelDrops()
{
    QObject::disconnect(m_drops);
}

void PageHostWindowChannels::openDroppedPaths(const QStringList &paths)
{
    m_page.openTabs().drops().openDroppedPaths(paths);
}

void useHostWindowChannels(PageServices &services)
{
    services.windowChannels = [](KorvaneViewerPage &page) {
        return std::make_unique<PageHostWindowChannels>(page, ChannelMessenger::process());
    };
}

} // namespace korvane
