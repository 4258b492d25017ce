#pragma once

#include "shell/page/page_hooks.h"

#include <QMetaObject>

namespace korvane {

class ChannelMessenger;
struct PageServices;

// The page's window channels when a host window holds it: the host's presentation keys switch
// the workspace's presentation, and the files dropped on the host window are the page's drops.
class PageHostWindowChannels : public PageWindowChannelHooks
{
public:
    PageHostWindowChannels(KorvaneViewerPage &page, ChannelMessenger &messenger);
    ~PageHostWindowChannels() override;

    void registerPresentationShortcut() override;
    void removePresentationShortcut() override;
    void subscribeDrops() override;
    void cancelDrops() override;
    void openDroppedPaths(const QStringList &paths) override;

    // "toggle" switches presentation, "exit" leaves it; nothing once the page has left the
    // screen, and nothing for other actions.
    void handlePresentationShortcut(const QString &action);

private:
    KorvaneViewerPage &m_page;
    ChannelMessenger &m_messenger;
    QMetaObject::Connection m_drops;
};

// Gives the page the host window's channels on the process's messenger.
void useHostWindowChannels(PageServices &services);

} // namespace korvane
