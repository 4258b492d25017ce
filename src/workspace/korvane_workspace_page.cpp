/*
 * Lets the workspace reach the main page through a narrow interface, mostly by passing calls to
 * the page's tabs, stores and status. Nothing is cached, so answers follow the page as it is at
 * the time of the call. Only the quiet change of settings has steps of its own: store, rebuild,
 * then write.
 */
#include "workspace/korvane_workspace_page.h"

#include "base/when_finished.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/tabs/page_open_tabs.h"

namespace korvane {

KorvaneWorkspacePage::KorvaneWorkspacePage(KorvaneViewerPage &page)
    : m_page(page)
{
}

PageViewState &KorvaneWorkspacePage::view()
{
    return m_page.tabs().view();
}

PageStatus &KorvaneWorkspacePage::status()
{
    return m_page.status();
}

PageLiveness &KorvaneWorkspacePage::liveness()
{
    return m_page.liveness();
}

PageCloudSyncHooks &KorvaneWorkspacePage::cloudSync()
{
    return m_page.cloudSync();
}

const ViewerSettings &KorvaneWorkspacePage::settings() const
{
    return m_page.stores().settings();
}

QFuture<void> KorvaneWorkspacePage::applySettings(const ViewerSettings &settings)
{
    return m_page.applyViewerSettings(settings);
}

QFuture<void> KorvaneWorkspacePage::applySettingsQuietly(const ViewerSettings &settings)
{
    // The stores get the new settings before the rebuild, so that what is rebuilt can read them,
    // and the screen does not wait for the file. Without a settings store the change is complete
    // at this point and the future returned is already finished.
    m_page.stores().setSettings(settings);
    rebuild();
    ViewerSettingsStore *store = m_page.stores().settingsStore();
    if (!store) {
        return QtFuture::makeReadyFuture();
    }
    // The preferences stay in force for this run even when the file cannot be written.
    return continueOn(&m_page, store->save(settings), [](QFuture<std::exception_ptr>) {});
}

QWidget *KorvaneWorkspacePage::dialogParent() const
{
    // Constness does not reach through a reference member, so a const method can hand out the page
    // as a mutable parent.
    return &m_page;
}

std::optional<QString> KorvaneWorkspacePage::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    // No account gives an empty result, not an empty id.
    return account ? std::optional<QString>(account->id) : std::nullopt;
}

bool KorvaneWorkspacePage::hasCloudService() const
{
    return m_page.inputs().cloudService != nullptr;
}

bool KorvaneWorkspacePage::isShowingHome() const
{
    return const_cast<KorvaneViewerPage &>(m_page).tabs().isShowingHome();
}

bool KorvaneWorkspacePage::isPresenting() const
{
    // The question goes to the page's workspace hooks, which the workspace controller implements
    // by asking its layout.
    return m_page.workspace().isPresenting();
}

PageTab *KorvaneWorkspacePage::activeTab()
{
    return m_page.tabs().activeTab();
}

QList<PageTab *> KorvaneWorkspacePage::openTabs()
{
    // The raw pointers do not keep the tabs alive. Do not hold the list across a call that may
    // close a tab.
    QList<PageTab *> tabs;
    for (const std::shared_ptr<PageTab> &tab : m_page.tabs().tabs()) {
        tabs.append(tab.get());
    }
    return tabs;
}

void KorvaneWorkspacePage::saveActiveSession()
{
    m_page.tabs().saveActiveSession(m_page.status());
}

void KorvaneWorkspacePage::rebuild()
{
    m_page.openTabs().rebuild();
}

} // namespace korvane
