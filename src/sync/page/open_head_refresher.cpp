/*
 * Brings the shown tab of a cloud project onto a newer published revision without closing the tab.
 * refreshOpenCloudHead rejects cases that need no refresh or cannot take one, records the page's
 * state in a Refresh, sets the busy flag and starts the download. When the download ends, apply
 * compares that record with the page as it is now, checks the package and swaps the view, and
 * close then runs whatever the outcome. The Refresh is shared with the continuation, so it
 * outlives the call that made it.
 */
#include "sync/page/open_head_refresher.h"

#include "base/shared_future.h"
#include "editing/edit_controller.h"
#include "model/viewer_edited_package_service.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/initial_project_capture.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tab_publish_cloud.h"

#include <algorithm>

namespace korvane {

namespace {

// Something not saved, not published or still being drawn.
bool hasLocalEdits(const PageEditors &editors)
{
    // An empty editor list gives false, so a tab on which nothing was opened for editing can take
    // a new revision.
    return std::any_of(
        editors.cbegin(), editors.cend(), [](const std::shared_ptr<ViewerEditController> &editor) {
            return editor->isDirty() || editor->hasUnpublishedChanges()
                || editor->hasPendingDraft();
        });
}

quint64 accountChangeCounterOf(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    // Zero is used when the page has other cloud hooks; the value taken before the wait and the
    // one read after it are then equal and block nothing.
    return sync ? sync->account().accountChangeCounter() : 0;
}

bool isUnorganized(const ViewerProjectPackage &package)
{
    // The inbox flag is enough by itself; otherwise the name is compared without outer spaces or
    // case, so " Neurejeno " matches too.
    return package.project.isInbox
        || package.project.name.trimmed().toLower() == QStringLiteral("neurejeno");
}

} // namespace

// One head refresh: what it took before its wait and the steps after it.
class OpenHeadRefresher::Refresh
{
public:
    KorvaneViewerPage &page;
    ViewerCloudProject project;
    QString accountId;
    bool allowBusy = false;
    PagePackage package;
    int activeIndex = -1;
    quint64 counter = 0;
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    // Must be read before the refresh sets the flag itself, because close puts this value back.
    bool wasBusy = false;
    std::optional<QString> selectedId;
    // Stays null until the download has succeeded, which is how close knows whether there is
    // anything to dispose.
    PagePackage downloaded{};
    bool taken = false;

    // The package is compared by pointer, so a tab that was given another package object counts as
    // changed even if its content is the same. The account is checked by both id and counter,
    // since the counter can differ while the id matches.
    bool isCurrent() const
    {
        const PageViewState &view = page.tabs().view();
        return page.liveness().isActive() && page.tabs().activeIndex() == activeIndex
            && page.account() && page.account()->id == accountId && view.package == package
            && accountChangeCounterOf(page) == counter && view.cloudProjectId == cloudProjectId
            && view.cloudOwnerId == cloudOwnerId;
    }

    void apply()
    {
        // An outdated result ends without a message; close still disposes the download.
        if (!isCurrent()) {
            return;
        }
        // Both the project id and the hash must match the record the download was requested for.
        // The throw comes before the view is touched, so the tab keeps its older package.
        if (downloaded->project.id != project.projectId
            || downloaded->sha256 != project.latestBackup.sha256) {
            throw FormatException(
                QStringLiteral("Cloud head does not match the verified project package."));
        }
        const PagePackage next = std::make_shared<ViewerProjectPackage>(
            preserveViewerPackageMetadata(*downloaded, *package));
        const std::shared_ptr<PageTab> tab = page.tabs().tabs().value(activeIndex);
        PageViewState &view = page.tabs().view();
        if (hasLocalEdits(view.editors)) {
            // Edits made during the download go to the new head through the publish run.
            page.openTabs().sessions().saveActiveSession();
            if (PageCloudSync *sync = PageCloudSync::of(page)) {
                // The active session is saved first because the draft calls are given the tab, not
                // the page's view. The draft is persisted before its publishing is scheduled.
                sync->parts().drafts->persistSessionDraft(*tab);
                sync->parts().drafts->scheduleSessionCloudPublish(tab);
            }
            // Leaves taken false, so the tab stays on its revision and close disposes the
            // download.
            return;
        }
        std::optional<ViewerCapture> chosen;
        // With "c7" selected, a new package that has "c7" gives its own copy of that capture; if
        // "c7" is gone, the initial selection is used. With nothing selected, an unorganized
        // project stays without a selection and another project gets the initial one.
        const ViewerCapture *same = selectedId ? next->captureById(*selectedId) : nullptr;
        if (same) {
            chosen = *same;
        } else if (selectedId || !isUnorganized(*next)) {
            chosen = selectInitialProjectCapture(next->captures, next->folders);
        }

        page.openTabs().sessions().saveActiveSession();
        // This copy keeps the old editors alive through the reset of the view, so they can still
        // be disconnected below.
        const PageEditors oldEditors = view.editors;
        const PagePackage oldPackage = package;
        const PageViewState kept = view;
        // Starting from an empty state drops the editors and selection of the old revision; only
        // the fields copied below carry over. A new view field that must survive a refresh has to
        // be added there.
        view = PageViewState();
        view.package = next;
        view.cloudProjectId = kept.cloudProjectId;
        view.cloudOwnerId = kept.cloudOwnerId;
        view.draftOwnerId = kept.draftOwnerId;
        view.selectedSpaceId = kept.selectedSpaceId;
        view.projectGridOpen = kept.projectGridOpen;
        tab->view = view;
        tab->path = next->path;
        tab->id = next->path.toLower();
        tab->title = next->project.name;
        // Set before the rebuild and the selection, so that a throw from either cannot make close
        // dispose the package the tab already shows.
        taken = true;
        // The older package stays with the tab until the tab is released.
        tab->retiredPackages.append(oldPackage);
        page.openTabs().rebuild();
        for (const std::shared_ptr<ViewerEditController> &editor : oldEditors) {
            // Null signal, receiver and method cut each connection of the editor, so a late signal
            // from it no longer reaches the page.
            QObject::disconnect(editor.get(), nullptr, nullptr, nullptr);
        }
        if (chosen) {
            page.workspace().selectCapture(*chosen);
        }
        if (!page.liveness().isMounted()) {
            return;
        }
        // The save before the swap kept the old state; this one records the new package together
        // with the chosen capture.
        page.openTabs().sessions().saveActiveSession();
        page.status().setStatus(updatedText(), false);
        page.openTabs().sessions().notifyOpenPathsChanged();
    }

    void close()
    {
        if (downloaded && !taken) {
            downloaded->dispose();
        }
        if (page.liveness().isMounted()) {
            // A caller that passed allowBusy while the page was busy gets the flag back as true.
            // Without allowBusy the refresh could only start on an idle page, so false is the
            // earlier value.
            page.status().setBusy(allowBusy ? wasBusy : false);
        }
    }
};

OpenHeadRefresher::OpenHeadRefresher(
    KorvaneViewerPage &page, std::shared_ptr<TabPublishCloud> cloud)
    : m_page(page)
    , m_cloud(std::move(cloud))
{
}

QString OpenHeadRefresher::waitingText()
{
    return QStringLiteral("Nova Cloud revizija čaka, ker imaš neshranjene spremembe ali "
                          "nedokončano risanje. Najprej jih dokončaj, shrani ali zavrzi.");
}

QString OpenHeadRefresher::checkingText()
{
    return QStringLiteral("Na voljo je nova Cloud revizija. Varno jo preverjam…");
}

QString OpenHeadRefresher::updatedText()
{
    return QStringLiteral("Cloud projekt je samodejno posodobljen na novo revizijo.");
}

QString OpenHeadRefresher::failurePrefix()
{
    return QStringLiteral("Cloud revizije ni bilo mogoče varno odpreti: ");
}

bool OpenHeadRefresher::hasCurrentCloudHead(
    const ViewerProjectPackage &package, const ViewerCloudProject &project)
{
    return package.sha256 == project.latestBackup.sha256;
}

std::optional<ViewerCloudProject> OpenHeadRefresher::openCloudProjectRecord(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    const std::optional<QString> &projectId = page.tabs().view().cloudProjectId;
    return sync && projectId ? sync->library().project(*projectId) : std::nullopt;
}

QFuture<void> OpenHeadRefresher::refreshOpenCloudHead(
    const ViewerCloudProject &project, const ViewerCloudAccount &account, bool allowBusy)
{
    const PageViewState &view = m_page.tabs().view();
    // The order matters: the package is tested for null before hasCurrentCloudHead dereferences
    // it.
    if (!m_cloud || !m_cloud->isAvailable() || !view.package
        || (m_page.status().isBusy() && !allowBusy) || !m_page.tabs().activeTab()
        || view.cloudOwnerId != account.id || view.cloudProjectId != project.projectId
        || hasCurrentCloudHead(*view.package, project) || !m_page.liveness().isActive()) {
        return QtFuture::makeReadyFuture();
    }
    // Checked before the download so that nothing is fetched for a tab that cannot take it; apply
    // checks again for edits made meanwhile.
    if (hasLocalEdits(view.editors)) {
        m_page.status().setStatus(waitingText(), true);
        return QtFuture::makeReadyFuture();
    }
    auto refresh = std::make_shared<Refresh>(Refresh{ .page = m_page,
        .project = project,
        .accountId = account.id,
        .allowBusy = allowBusy,
        .package = view.package,
        .activeIndex = m_page.tabs().activeIndex(),
        .counter = accountChangeCounterOf(m_page),
        .cloudProjectId = view.cloudProjectId,
        .cloudOwnerId = view.cloudOwnerId,
        .wasBusy = m_page.status().isBusy(),
        .selectedId = view.selectedCapture
            ? std::optional<QString>(view.selectedCapture->capture.id)
            : std::nullopt });
    m_page.status().setBusy(true);
    m_page.status().setStatus(checkingText(), false);
    return continueOn(
        this, m_cloud->openRevision(project.latestBackup), [refresh](QFuture<PagePackage> opened) {
            try {
                // result() rethrows a failed download, so it ends in the same handler as a failure
                // in apply.
                refresh->downloaded = opened.result();
                refresh->apply();
            } catch (...) {
                if (refresh->page.liveness().isMounted()) {
                    refresh->page.status().setStatus(
                        failurePrefix() + viewerErrorMessage(std::current_exception()), true);
                }
            }
            refresh->close();
        });
}

} // namespace korvane
