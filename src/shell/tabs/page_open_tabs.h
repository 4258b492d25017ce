#pragma once

#include "shell/page/page_hooks.h"

#include <QObject>

namespace korvane {

class KorvaneViewerPage;
class PageDrops;
class PageFileOpener;
class PageSessions;
class PageTabsView;

// The page's open tabs and the files that enter them, owned by the page: the tab operations
// (PageSessions), the opening of files (PageFileOpener), dropped files (PageDrops) and the
// strip with the shown tab (PageTabsView), which takes its place in the page's layout beside
// the empty view. Every change of the tabs ends in `rebuild`.
class PageOpenTabs : public QObject
{
public:
    explicit PageOpenTabs(KorvaneViewerPage &page);
    ~PageOpenTabs() override;

    PageSessions &sessions() const { return *m_sessions; }
    PageFileOpener &opener() const { return *m_opener; }
    PageDrops &drops() const { return *m_drops; }
    PageTabsView *view() const { return m_view; }

    // Shows the tabs as they are now: the strip, the shown tab or the empty view.
    void rebuild();

private:
    KorvaneViewerPage &m_page;
    PageSessions *m_sessions = nullptr;
    PageFileOpener *m_opener = nullptr;
    PageDrops *m_drops = nullptr;
    PageTabsView *m_view = nullptr;
};

// The page's window channel while no host program's channel is given: files dragged onto the
// page from the desktop are its drops, and the files given at start are opened as dropped ones.
class PageDropChannel : public PageWindowChannelHooks
{
public:
    explicit PageDropChannel(KorvaneViewerPage &page);

    void subscribeDrops() override;
    void cancelDrops() override;
    void openDroppedPaths(const QStringList &paths) override;

private:
    KorvaneViewerPage &m_page;
};

} // namespace korvane
