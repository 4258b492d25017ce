/*
 * Moves a tab with local edits onto the latest cloud revision, and separately applies the latest
 * linked structure to a tab's package. Both paths note the package and account before a network
 * call and compare them again afterwards, so a late answer cannot overwrite newer state. The
 * rebase persists the draft before it installs anything. The structure path goes through the
 * page's cache, which remembers the last snapshot and the package made from it.
 */
#include "sync/page/session_rebase.h"

#include "base/files.h"
#include "base/shared_future.h"
#include "editing/drafts/viewer_draft_store.h"
#include "editing/drafts/viewer_edit_recovery.h"
#include "floorplans/structure/viewer_structure_merge.h"
#include "model/viewer_edited_package_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_account_state.h"
#include "sync/page/linked_structure_cache.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_cloud.h"

namespace korvane {

namespace {

void release(const PagePackage &package)
{
    if (package) {
        package->dispose();
    }
}

QString signedInId(KorvaneViewerPage &page)
{
    return page.account() ? page.account()->id : QString();
}

} // namespace

SessionRebase::SessionRebase(
    KorvaneViewerPage &page, TabDraftController &drafts, std::shared_ptr<TabPublishCloud> cloud)
    : m_page(page)
    , m_drafts(drafts)
    , m_cloud(std::move(cloud))
{
}

QString SessionRebase::bothVersionsKeptText()
{
    return QStringLiteral(
        "Ohranjeni sta obe različici. Lokalne spremembe so v fotografijah »Obnovljeno«.");
}

quint64 SessionRebase::accountChangeCounter() const
{
    PageCloudSync *sync = PageCloudSync::of(m_page);
    // With other cloud hooks this is zero, and the caller's counter is compared with that.
    return sync ? sync->account().accountChangeCounter() : 0;
}

// The counter comes from the caller, so an account change between the caller's reading and this
// call is noticed as well. The package and account id are taken here, before the download.
QFuture<void> SessionRebase::rebaseSessionCloudEdits(
    const std::shared_ptr<PageTab> &tab, const ViewerCloudProject &project, quint64 counter)
{
    const PagePackage oldPackage = tab->view.package;
    const QString accountId = signedInId(m_page);
    return continueOn(this, m_cloud->openRevision(project.latestBackup),
        [this, tab, oldPackage, project, counter, accountId](QFuture<PagePackage> opened) {
            // result() throws when the download failed, so install runs only with a delivered
            // package.
            install(tab, oldPackage, opened.result(), project, counter, accountId);
        });
}

void SessionRebase::install(const std::shared_ptr<PageTab> &tab, const PagePackage &oldPackage,
    const PagePackage &downloaded, const ViewerCloudProject &project, quint64 counter,
    const QString &accountId)
{
    PagePackage merged = downloaded;
    bool taken = false;
    // Covers each way out below, the throws included: the download is disposed unless the tab has
    // taken it over.
    const auto releaseUnlessTaken = qScopeGuard([&] {
        if (!taken) {
            release(downloaded);
        }
    });
    // The tab only has to be still open, not active, so a background tab can be rebased. The null
    // test matters because two null packages would compare equal and oldPackage is dereferenced
    // below.
    if (!m_page.liveness().isMounted() || accountChangeCounter() != counter
        || signedInId(m_page) != accountId || !m_page.tabs().tabs().contains(tab)
        || tab->view.package != oldPackage || !oldPackage) {
        return;
    }
    // Unlike an outdated answer, which ends quietly, a package of another project or revision is a
    // failure.
    if (downloaded->project.id != project.projectId
        || downloaded->sha256 != project.latestBackup.sha256) {
        throw FormatException(QStringLiteral("Cloud revizija ne pripada projektu."));
    }
    merged = std::make_shared<ViewerProjectPackage>(
        preserveViewerPackageMetadata(*downloaded, *oldPackage));
    // The edits must be stored before the package is replaced; if that fails, the tab keeps its
    // old package and editors.
    if (!m_drafts.persistSessionDraft(*tab)) {
        throw FileException(
            FileFailure::writeFailed, QStringLiteral("Lokalni osnutek še ni varno shranjen."));
    }
    QList<ViewerDraftCapture> captures = TabDraftController::sessionDraftCaptures(tab->view);
    ViewerDraftStore *store = m_page.stores().draftStore();
    if (const std::optional<ViewerDraftScope> scope = m_drafts.draftScope(*tab); store && scope) {
        // A stored draft for this scope wins over the captures read from the view, which serve
        // when there is no store, scope or draft.
        if (const std::optional<ViewerEditDraft> stored = store->load(*scope)) {
            captures = stored->captures;
        }
    }
    const ViewerEditRecovery recovery = recoverViewerEdits(captures, *merged);
    // Checked again because storing and recovering ran in between. Nothing is installed yet, so
    // the tab stays as it was.
    if (accountChangeCounter() != counter || signedInId(m_page) != accountId) {
        return;
    }
    // The result alone does not decide who owns the download. Ownership is judged by the
    // extraction directory, so another package object over the same files also counts as taken.
    const bool installed = m_drafts.installRecoveredEdits(tab, merged, recovery);
    // Once the tab's record holds the new package it is the tab's, also when writing the
    // draft failed after the install.
    taken =
        tab->view.package && tab->view.package->extractionDirectory == merged->extractionDirectory;
    // The message is only true when recovery mapped some ids, so an empty map shows nothing.
    if (installed && taken && !recovery.idMap.isEmpty()) {
        m_drafts.showTabStatus(*tab, bothVersionsKeptText(), false);
    }
}

QFuture<void> SessionRebase::applyLatestSessionStructure(
    const std::shared_ptr<PageTab> &tab, const QString &ownerId, quint64 counter)
{
    PageCloudSync *sync = PageCloudSync::of(m_page);
    const PagePackage package = tab->view.package;
    if (!sync || !package) {
        return QtFuture::makeReadyFuture();
    }
    const QString projectId = package->project.id;
    const QString key = LinkedStructureCache::keyOf(ownerId, ownerId, projectId);
    // The version already in the cache is sent along; an empty answer makes the handler fall back
    // to the cached snapshot.
    return continueOn(this,
        m_cloud->loadStructure(ownerId, projectId, sync->linkedStructures().knownVersion(key)),
        [this, tab, ownerId, counter, package, key](
            QFuture<std::optional<KorvaneStructureSnapshot>> loaded) {
            // Looked up anew, since the hooks seen before the wait may no longer be the page's.
            PageCloudSync *sync = PageCloudSync::of(m_page);
            const std::optional<KorvaneStructureSnapshot> newer = loaded.result();
            if (!sync) {
                return;
            }
            LinkedStructureCache &cache = sync->linkedStructures();
            // With version 4 cached, an empty answer uses version 4 and an answer with version 5
            // uses version 5. With neither, the check below ends the call.
            const std::optional<KorvaneStructureSnapshot> snapshot =
                newer ? newer : cache.snapshot(key);
            // The package must be the same object as before the wait, because the structure is
            // applied to that one and the result replaces it.
            if (!m_page.liveness().isActive() || accountChangeCounter() != counter
                || signedInId(m_page) != ownerId || tab->view.package != package || !snapshot) {
                return;
            }
            // The comparison is by pointer: a tab reopened with a fresh package does not match, so
            // the cached snapshot is applied to it again.
            if (!newer && cache.package(key) == package) {
                return; // the tab already holds the package this snapshot made
            }
            const PagePackage structured =
                std::make_shared<ViewerProjectPackage>(applyViewerStructure(*package, *snapshot));
            // Snapshot and package are stored together, which the pointer test above relies on the
            // next time.
            cache.store(key, *snapshot, structured);
            tab->view.package = structured;
            // The tab's record is updated in any case; the page's view is a separate state and
            // changes only when this tab is the shown one.
            if (m_page.tabs().activeTab() == tab.get()) {
                PageViewState &view = m_page.tabs().view();
                view.package = structured;
                if (view.selectedCapture) {
                    // The selected capture is a copy from the former package, so it is looked up
                    // again by id; if the structure no longer has it, the selection is cleared.
                    const ViewerCapture *same =
                        structured->captureById(view.selectedCapture->capture.id);
                    view.selectedCapture =
                        same ? std::optional<ViewerCapture>(*same) : std::nullopt;
                }
                m_page.openTabs().rebuild();
                m_page.openTabs().sessions().saveActiveSession();
            }
            if (snapshot->floorPlans.isEmpty()) {
                // The callback may run later, so it holds the tab and page weakly and keeps
                // neither alive. It answers true only while the same account is signed in and the
                // open tab still holds exactly this package.
                const std::weak_ptr<PageTab> weakTab = tab;
                QPointer<KorvaneViewerPage> page(&m_page);
                sync->parts().linkedStructure->acknowledgeAppliedStructure(
                    *snapshot, ownerId, [this, page, weakTab, ownerId, counter, structured] {
                        const std::shared_ptr<PageTab> open = weakTab.lock();
                        return page && page->liveness().isActive() && signedInId(*page) == ownerId
                            && accountChangeCounter() == counter && open
                            && page->tabs().tabs().contains(open)
                            && open->view.package == structured;
                    });
            }
        });
}

} // namespace korvane
