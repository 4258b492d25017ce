/*
 * Moves the page from one cloud account to another when an account report arrives. The order is:
 * save the old account's drafts, count the report, drop what belonged to that account, install the
 * new one, then bind, refresh and restore for it. A report with the same id skips the dropping and
 * reloading but still passes through drafts, installation and binding. A separate sign-in path
 * retries loads that failed for want of a sign-in. Steps wrapped in accountStep fail on their own;
 * an exception from an unwrapped call ends the handler.
 */
#include "sync/page/cloud_account_controller.h"

#include "base/when_finished.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/cloud_sync_parts.h"
#include "teams/viewer_team_opened_project.h"

#include <QPointer>

#include <algorithm>

namespace korvane {

namespace {

// One step of the handler: a failure is logged and the next step runs, so that one part's
// failure never leaves the rest of the previous account behind.
template <typename Step>
void accountStep(const char *name, Step &&step) noexcept
{
    try {
        // Just exceptions thrown before the step returns are caught; work it started that fails
        // later does not show up here.
        std::forward<Step>(step)();
    } catch (...) {
        qWarning("Account change step \"%s\" failed: %s", name,
            qUtf8Printable(viewerErrorMessage(std::current_exception())));
    }
}

// The package first, then the shared download, each once however often it is asked; a shared
// project left over when the page goes is disposed with its last holder.
void releaseDroppedTab(QObject *page, const std::shared_ptr<PageTab> &tab)
{
    // The callback holds the shared project itself, so it stays alive until the package's disposal
    // has finished; without a package the future is ready from the start.
    const PagePackage package = tab->view.package;
    const std::shared_ptr<ViewerTeamOpenedProject> shared = tab->view.sharedProject;
    const QFuture<void> disposed = package ? package->dispose() : QtFuture::makeReadyFuture();
    whenFinished(page, disposed, [shared](QFuture<void>) {
        if (shared) {
            shared->dispose();
        }
    });
}

void switchEditingOff(PageViewState &view)
{
    view.editMode = false;
    for (const std::shared_ptr<ViewerEditController> &editor : std::as_const(view.editors)) {
        editor->setTool(ViewerEditorTool::pan);
    }
}

} // namespace

CloudAccountController::CloudAccountController(KorvaneViewerPage &page, CloudAccountState &account,
    CloudLibraryState &library, CloudRefreshController &refresh, CloudSyncParts &parts)
    : m_page(page)
    , m_account(account)
    , m_library(library)
    , m_refresh(refresh)
    , m_parts(parts)
{
}

void CloudAccountController::handleCloudAccountChanged(
    const std::optional<ViewerCloudAccount> &account)
{
    if (!m_page.liveness().isMounted()) {
        return;
    }
    // The shown view is saved into its tab first, because drafts are written tab by tab. Both
    // happen while the page still holds the previous account.
    m_page.openTabs().sessions().saveActiveSession();
    persistEveryDraft();
    accountStep("publish timers", [this] { m_parts.drafts->cancelPublishTimers(); });

    // Must come before install, which overwrites the account compared here. A repeated report of
    // the same id gives false.
    const bool changed = m_account.report(m_page.account(), account);
    if (changed) {
        accountStep("home sections", [this] { m_parts.home->resetSections(); });
        m_page.liveness().tickets().teamRefresh.invalidate();
        accountStep("team tabs", [this] { dropSharedSessions(); });
        accountStep("teams", [this] { m_parts.teams->accountChanged(); });
    }
    accountStep("drafts", [this, changed] { m_parts.drafts->accountReported(changed); });
    if (changed) {
        m_library.beginRefresh(); // a pass of the previous account installs nothing
    }
    install(account, changed);

    m_refresh.updateInstallationReporting();
    if (changed) {
        accountStep("home sections", [this] { m_page.home().loadHomeSections(); });
    }
    m_refresh.bindCloudChanges();
    if (!account) {
        // Signed out: drafts stay on disk, nothing is restored or published.
        m_refresh.cancelRefreshTimer();
        return;
    }
    if (changed) {
        m_refresh.startCloudRefreshTimer();
        m_refresh.refreshCloudProjects(false);
        accountStep("team projects", [this] { m_parts.teams->refreshTeamProjects(false); });
    }
    // Runs for an unchanged account too, as the publish timers were cancelled above for this
    // report.
    if (m_page.workspace().canEdit() && holdsDirtyEdits()) {
        accountStep(
            "automatic publish", [this] { m_parts.drafts->scheduleAutomaticCloudPublish(); });
    }
    // A copy of the list, so the loop is not disturbed when a step changes the tabs.
    const PageTabs::TabList tabs = m_page.tabs().tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        accountStep("restore draft", [&] { m_parts.drafts->restoreSessionDraft(tab); });
    }
}

void CloudAccountController::handleCloudSignIn()
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    if (!m_page.liveness().isActive() || !account) {
        return;
    }
    if (m_library.fields().loadIssue == ViewerCloudLoadIssue::signInRequired) {
        m_refresh.refreshCloudProjects(false); // the inbox follows the pass
    } else if (m_parts.inbox->failedForSignIn()) {
        accountStep("inbox", [&] { m_parts.inbox->refreshCloudInbox(account->id); });
    }
    accountStep("team projects", [this] { m_parts.teams->reloadAfterSignIn(); });
}

void CloudAccountController::persistEveryDraft()
{
    const PageTabs::TabList tabs = m_page.tabs().tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        accountStep("draft", [&] { m_parts.drafts->persistSessionDraft(*tab); });
    }
}

void CloudAccountController::install(const std::optional<ViewerCloudAccount> &account, bool changed)
{
    PageStatus &status = m_page.status();
    if (status.busyHolder()) {
        // A photo move's or structure publish's late end no longer touches the page.
        status.setBusy(false);
    }
    m_page.setAccount(account);
    // Losing the right to edit ends edit mode even under the same id; canEdit is asked after
    // setAccount, so the new account is already in place.
    if (changed || !m_page.workspace().canEdit()) {
        leaveEditMode();
    }
    if (changed) {
        m_library.update(&CloudLibraryState::clearAccount);
        accountStep("home", [this] { m_parts.home->clearAccountState(); });
        accountStep("pictures", [this] { m_parts.pictures->clearAccountState(); });
        accountStep("inbox", [this] { m_parts.inbox->clearCloudInbox(); });
    }
    m_page.openTabs().rebuild();
}

void CloudAccountController::leaveEditMode()
{
    // The shown view is separate from the views stored in the tabs; leaving the stored ones out
    // would let edit mode return at a tab switch.
    switchEditingOff(m_page.tabs().view());
    for (const std::shared_ptr<PageTab> &tab : std::as_const(m_page.tabs().tabs())) {
        switchEditingOff(tab->view);
    }
}

bool CloudAccountController::holdsDirtyEdits() const
{
    // Looks at the shown view's editors. Changes no longer dirty but still unpublished count when
    // the view has a cloud project: an editor with isDirty false and hasUnpublishedChanges true
    // counts there, but not in a view without one.
    const PageViewState &view = m_page.tabs().view();
    return std::any_of(view.editors.cbegin(), view.editors.cend(),
        [&](const std::shared_ptr<ViewerEditController> &editor) {
            return editor->isDirty() || (view.cloudProjectId && editor->hasUnpublishedChanges());
        });
}

void CloudAccountController::dropSharedSessions(const QSet<QString> &allowed)
{
    PageSessions &sessions = m_page.openTabs().sessions();
    PageTabs &tabs = m_page.tabs();
    sessions.saveActiveSession();
    // Kept by pointer, since removals shift the indexes.
    const std::shared_ptr<PageTab> active =
        tabs.activeTab() ? tabs.tabs().at(tabs.activeIndex()) : nullptr;
    PageTabs::TabList dropped;
    for (const std::shared_ptr<PageTab> &tab : std::as_const(tabs.tabs())) {
        // isTeamShared is asked first because the next condition dereferences sharedProject. An
        // empty `allowed` drops every team-shared tab.
        if (tab->isTeamShared()
            && !allowed.contains(tab->view.sharedProject->project().identity())) {
            dropped.append(tab);
        }
    }
    if (dropped.isEmpty()) {
        return;
    }
    tabs.tabs().removeIf(
        [&](const std::shared_ptr<PageTab> &tab) { return dropped.contains(tab); });
    // With tabs A, S, B where S is dropped, an active B moves from index 2 to 1, while an active S
    // leads to the home screen with index 0 and A's session restored. With no tab left the index
    // is -1 and the view starts empty.
    if (!active || dropped.contains(active)) {
        tabs.setShowingHome(true);
        tabs.setActiveIndex(tabs.tabs().isEmpty() ? -1 : 0);
        if (!tabs.tabs().isEmpty()) {
            sessions.restoreSession(*tabs.tabs().first());
        } else {
            tabs.view() = PageViewState();
            tabs.renewCanvasKey();
        }
    } else {
        tabs.setActiveIndex(int(tabs.tabs().indexOf(active)));
    }
    // Released last, when neither the tab list nor the shown view uses the packages any more.
    for (const std::shared_ptr<PageTab> &tab : std::as_const(dropped)) {
        accountStep("shared tab", [&] { releaseDroppedTab(&m_page, tab); });
    }
    m_page.openTabs().rebuild();
    sessions.scheduleOpenPathsChanged();
}

} // namespace korvane
