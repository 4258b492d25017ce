/*
 * Assembles the tab parts of a page, connects the strip's signals to the session operations, and
 * decides what is visible after a change. Sessions and opener share one rebuild callback, which
 * leads back to PageOpenTabs::rebuild. PageDropChannel forwards the window channel's calls to the
 * page's PageDrops.
 */
#include "shell/tabs/page_open_tabs.h"

#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_empty_view.h"
#include "shell/page/page_status.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/tabs/page_drops.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_sessions.h"
#include "shell/tabs/page_tabs_view.h"
#include "shell/tabs/viewer_workspace_tabs.h"

#include <QBoxLayout>

namespace korvane {

PageOpenTabs::PageOpenTabs(KorvaneViewerPage &page)
    : QObject(&page)
    , m_page(page)
{
    const auto rebuild = [this] { this->rebuild(); };
    // Created before the opener, which keeps a reference to it. Page ownership through QObject
    // parents means nothing is deleted here.
    m_sessions = new PageSessions(page, rebuild);
    m_opener = new PageFileOpener(page, *m_sessions, rebuild);
    m_drops = new PageDrops(page);

    m_view = new PageTabsView(page, &page);
    // Above the empty view, which shows below the strip while the home screen is over the tabs.
    if (auto *layout = qobject_cast<QBoxLayout *>(page.layout())) {
        layout->insertWidget(0, m_view);
    }
    // The message bar floats over everything else.
    if (page.messageBar()) {
        m_view->stackUnder(page.messageBar());
    }
    connect(m_view->strip(), &ViewerWorkspaceTabs::activateRequested, this,
        [this](int index) { m_sessions->activateSession(index); });
    connect(m_view->strip(), &ViewerWorkspaceTabs::closeRequested, this,
        [this](int index) { m_sessions->closeSession(index); });
    // Greys out the strip during an opening; activateSession and closeSession also refuse while
    // busy.
    connect(&page.status(), &PageStatus::changed, this,
        [this] { m_view->strip()->setEnabled(!m_page.status().isBusy()); });
    page.setPathOpener([this](const QString &path) { return m_opener->openPath(path); });
    rebuild();
}

PageOpenTabs::~PageOpenTabs() = default;

void PageOpenTabs::rebuild()
{
    // With a workspace view in place, the strip and empty view give way and the workspace
    // refreshes itself.
    if (m_page.workspaceView()) {
        m_view->hide();
        if (PageEmptyView *empty = m_page.emptyView()) {
            empty->hide();
        }
        m_page.workspace().refreshView();
        return;
    }
    const PageTabs &tabs = m_page.tabs();
    // With tabs open but home showing, the strip stays visible at stretch 0 and the empty view
    // appears below it.
    const bool showsTab = tabs.activeTab() && !tabs.isShowingHome();
    m_view->setVisible(!tabs.tabs().isEmpty());
    if (auto *layout = qobject_cast<QBoxLayout *>(m_page.layout())) {
        layout->setStretchFactor(m_view, showsTab ? 1 : 0);
    }
    if (PageEmptyView *empty = m_page.emptyView()) {
        empty->setVisible(!showsTab);
    }
    m_view->rebuild();
}

PageDropChannel::PageDropChannel(KorvaneViewerPage &page)
    : m_page(page)
{
}

void PageDropChannel::subscribeDrops()
{
    m_page.openTabs().drops().setAcceptsDrops(true);
}

void PageDropChannel::cancelDrops()
{
    m_page.openTabs().drops().setAcceptsDrops(false);
}

void PageDropChannel::openDroppedPaths(const QStringList &paths)
{
    m_page.openTabs().drops().openDroppedPaths(paths);
}

} // namespace korvane
