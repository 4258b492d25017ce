/*
 * Publishes the unsent edits of a cloud tab as the next revision of its project, by hand or when a
 * tab's timer fires. One `Run` at a time confirms the head, recognises an upload that was already
 * committed, rebases a tab that is behind, applies the linked structure, builds or reuses a
 * package, sends it and acknowledges it on the tab. `m_publishing` and the page's busy state keep
 * a second run out until `close` releases them. The draft is written before anything is sent, and
 * each wait is followed by a check that account and tab are still the same. A run that leaves
 * edits pending arms the tab's timer again, so failures and edits made meanwhile lead to another
 * run.
 */
#include "sync/page/tab_publish_controller.h"

#include "base/files.h"
#include "base/shared_future.h"
#include "cloud/realtime/realtime_timers.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "editing/drafts/viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/session_rebase.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_cloud.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace korvane {

namespace {

bool liesIn(const QString &path, const QString &folder)
{
    // The added slash keeps sibling folders apart: "/tmp/a1/x" does not lie in "/tmp/a", though
    // the bare text is a prefix. An empty path lies in no folder.
    return !path.isEmpty()
        && QDir::cleanPath(QFileInfo(path).absoluteFilePath())
               .startsWith(QDir::cleanPath(folder) + u'/');
}

// Asks each editor the same question through a member pointer; a tab without editors answers
// false.
bool anyEditor(const PageTab &tab, bool (ViewerEditController::*test)() const)
{
    return std::any_of(tab.view.editors.cbegin(), tab.view.editors.cend(),
        [test](
            const std::shared_ptr<ViewerEditController> &editor) { return ((*editor).*test)(); });
}

// The tab's key after its path changed: a tab opened for another writer's draft keeps its mark.
QString tabKeyFor(const PageTab &tab, const QString &path)
{
    // The mark itself is kept along with what follows it: id "c:/old|draft:w2" with the new path
    // "C:/New" becomes "c:/new|draft:w2".
    const qsizetype draftMark = tab.id.indexOf(QStringLiteral("|draft:"));
    return path.toLower() + (draftMark >= 0 ? tab.id.mid(draftMark) : QString());
}

} // namespace

// One publish run of one tab. It lives in the continuations of its waits; `close` runs once,
// after every run that set the page busy.
class TabPublishController::Run : public std::enable_shared_from_this<Run>
{
public:
    Run(TabPublishController &owner, std::shared_ptr<PageTab> tab, bool automatic)
        : c(owner)
        , page(owner.m_page)
        , tab(std::move(tab))
        , automatic(automatic)
    {
    }

    // Account id and change counter are taken before `mayStart`, which compares the tab's owner
    // with them, and stay the reference for every later `isValid`. A run that may not start
    // returns a finished future and has set nothing that `close` would need to release.
    QFuture<void> start()
    {
        c.cancelPublishTimer(*tab);
        const std::optional<ViewerCloudAccount> account = page.account();
        accountId = account ? account->id : QString();
        counter = c.accountChangeCounter();
        if (!mayStart()) {
            return QtFuture::makeReadyFuture();
        }
        if (page.tabs().activeTab() == tab.get()) {
            // The shown tab's session is saved first, because all later stages read the edits from
            // `tab->view`.
            page.openTabs().sessions().saveActiveSession();
        }
        c.m_publishing = tab.get();
        page.status().setBusy(true);
        c.setSessionSyncStatus(*tab, automatic ? automaticStartText() : manualStartText());
        guarded([this] { confirmHead(); });
        return finished.future();
    }

private:
    bool mayStart() const
    {
        // A tab without a draft owner counts as the signed-in account's; one whose draft belongs
        // to somebody else is refused, so that one account's edits are not published under
        // another.
        return page.liveness().isActive() && !page.status().isBusy() && !c.m_publishing
            && tab->view.package && c.m_cloud && c.m_cloud->isAvailable() && !accountId.isEmpty()
            && tab->view.cloudOwnerId == accountId
            && tab->view.draftOwnerId.value_or(accountId) == accountId && !tab->isTeamShared()
            && sessionHasPendingCloudEdits(*tab);
    }

    // The check after every wait.
    bool isValid() const
    {
        const std::optional<ViewerCloudAccount> &account = page.account();
        // The counter is compared beside the id: an account change during a wait ends the run even
        // when the same id is signed in again afterwards.
        return page.liveness().isActive() && c.accountChangeCounter() == counter && account
            && account->id == accountId && c.isOpen(tab) && tab->view.cloudOwnerId == accountId;
    }

    template <typename Step>
    void guarded(Step &&step)
    {
        // Handlers may throw freely: whatever a step or a future's `result()` raises ends in
        // `fail`, which closes the run and gives the page back.
        try {
            step();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    template <typename T, typename Handler>
    void after(QFuture<T> future, Handler &&handler)
    {
        // The captured `self` is what keeps the run alive between waits; it also makes the bare
        // `this` in the handlers valid, since they run only inside this lambda.
        whenFinished(&c, std::move(future),
            [self = shared_from_this(), handler = std::forward<Handler>(handler)](
                QFuture<T> done) mutable { self->guarded([&] { handler(done); }); });
    }

    // First stage: the head the edits go onto.
    void confirmHead()
    {
        // The edits must be on disk before the cloud is asked for anything; if they cannot be
        // written, the run stops here with nothing sent.
        if (!c.m_drafts.persistSessionDraft(*tab)) {
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Lokalnega osnutka ni mogoče varno shraniti."));
        }
        after(c.freshSessionCloudProject(tab), [this](QFuture<ViewerCloudProject> fresh) {
            project = fresh.result();
            if (!isValid()) {
                return close();
            }
            takeCommittedUpload();
        });
    }

    // An earlier run committed the pending upload but ended before its acknowledgement (also a
    // commit whose lost reply came back as a conflict). When another device published after
    // it, the upload is acknowledged first, so that its edits count as published and are not
    // carried over as a second copy. The library lists only each project's head, so the
    // project's revisions are read for it.
    void takeCommittedUpload()
    {
        const std::optional<ViewerDraftUpload> upload = tab->pendingUpload;
        // The head already is this upload, so sending it again would be wrong; acknowledging it is
        // enough. Edits made after it was built are still pending, and `close` schedules a run for
        // them.
        if (upload && upload->sha256 == project.latestBackup.sha256) {
            c.acknowledgeSessionUpload(tab, *upload, project.latestBackup);
            return close();
        }
        // While the tab's package is still the head, nobody has published on top of it, so the
        // upload cannot be hidden among earlier revisions and the extra read is spared.
        if (!upload || tab->view.package->sha256 == project.latestBackup.sha256) {
            return rebaseIfBehind();
        }
        after(c.m_cloud->loadRevisions(project.projectId),
            [this, upload](QFuture<QList<ViewerCloudBackup>> loaded) {
                const QList<ViewerCloudBackup> revisions = loaded.result();
                if (!isValid()) {
                    return close();
                }
                // Example: the tab is on A, its upload was B, and the head is C. B is found among
                // the revisions and acknowledged, the tab then stands on B, and the rebase to C
                // carries only what was edited after B.
                const auto committed = std::find_if(
                    revisions.cbegin(), revisions.cend(), [&](const ViewerCloudBackup &revision) {
                        return revision.sha256 == upload->sha256;
                    });
                // An upload that is not found goes on to the rebase. One that is found must be
                // acknowledged fully, and the tab checked again, before its package is used as the
                // rebase's starting point.
                if (committed != revisions.cend()
                    && (!c.acknowledgeSessionUpload(tab, *upload, *committed) || !isValid())) {
                    return close();
                }
                rebaseIfBehind();
            });
    }

    void rebaseIfBehind()
    {
        if (tab->view.package->sha256 != project.latestBackup.sha256) {
            after(c.m_rebase->rebaseSessionCloudEdits(tab, project, counter),
                [this](QFuture<void> rebased) {
                    // The future is finished already, so this does not block; it is called because
                    // it rethrows the rebase's failure, which a `QFuture<void>` would otherwise
                    // keep to itself.
                    rebased.waitForFinished();
                    if (!isValid()) {
                        return close();
                    }
                    applyStructure();
                });
            return;
        }
        applyStructure();
    }

    // Second stage: the package to send.
    void applyStructure()
    {
        after(c.m_rebase->applyLatestSessionStructure(tab, accountId, counter),
            [this](QFuture<void> applied) {
                applied.waitForFinished();
                // No check is needed between these two lines, as `buildOrReuse` begins with one.
                buildOrReuse();
            });
    }

    void buildOrReuse()
    {
        if (!isValid()) {
            return close();
        }
        if (!sessionHasPendingCloudEdits(*tab)) {
            // The head already holds every edit (a commit whose reply was lost, found again by
            // the rebase): the start text must not stay.
            if (tab->view.package->sha256 == project.latestBackup.sha256) {
                c.setSessionSyncStatus(*tab, acknowledgedText());
            }
            return close();
        }
        if (anyEditor(*tab, &ViewerEditController::hasPendingDraft)) {
            retry = true; // an unfinished drawing; the status stays
            return close();
        }
        const PagePackage base = tab->view.package;
        // An upload built on this very base is sent again unchanged, so its hash still identifies
        // it if an earlier attempt was in fact committed. Edits made since are not part of it and
        // remain for a later run.
        if (tab->pendingUpload && tab->pendingUpload->baseRevisionSha256 == base->sha256) {
            return publish();
        }
        // Every editor's document goes along, changed or not; `captures` below lists only the
        // changed ones.
        TabPublishCloud::Documents documents;
        for (auto editor = tab->view.editors.cbegin(); editor != tab->view.editors.cend();
             ++editor) {
            documents.insert(editor.key(), (*editor)->document());
        }
        // Taken before the wait, together with the documents: this snapshot describes what the
        // package contains. Edits made while it is being built must not enter it, or they would
        // later be marked as published without having been sent.
        const QList<ViewerDraftCapture> captures =
            TabDraftController::sessionDraftCaptures(tab->view);
        const QString selected =
            captures.isEmpty() ? QString() : captures.first().current.capture.id;
        after(c.m_cloud->buildRevision(base, documents, selected,
                  TabDraftController::sessionEffectiveCaptures(tab->view)),
            [this, base, captures](QFuture<ViewerCloudRevisionArtifact> built) {
                // Stored in the member before the validity check, so that `close` can delete its
                // folder when the run ends here.
                artifact = built.result();
                if (!isValid()) {
                    return close();
                }
                keepUpload(base, captures);
                publish();
            });
    }

    void keepUpload(const PagePackage &base, const QList<ViewerDraftCapture> &captures)
    {
        // The base's hash is kept with the upload; `buildOrReuse` compares it to decide whether a
        // later run may send the same package again.
        tab->pendingUpload = ViewerDraftUpload{ artifact->file, artifact->sha256,
            artifact->byteLength, artifact->exportedAt, base->sha256, captures };
        if (!c.m_drafts.persistSessionDraft(*tab)) {
            // The artifact goes with this run: an upload left pointing at it would fail every
            // later run.
            tab->pendingUpload.reset();
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Vrste za prenos ni mogoče varno shraniti."));
        }
        // The store's copy of the package outlives the artifact's folder.
        ViewerDraftStore *store = page.stores().draftStore();
        const std::optional<ViewerDraftScope> scope = c.m_drafts.draftScope(*tab);
        if (store && scope) {
            try {
                if (const std::optional<ViewerEditDraft> stored = store->load(*scope);
                    stored && stored->upload) {
                    tab->pendingUpload = stored->upload;
                }
            } catch (...) {
                // The tab's own upload stays.
            }
        }
        // With the store's copy in place the artifact's folder goes now, so that a program
        // ended during the upload leaves no folder behind.
        disposeUnusedArtifact();
    }

    // Deletes the folder of the artifact this run built unless the pending upload or the tab's
    // path lies in it.
    void disposeUnusedArtifact()
    {
        // Empty when the run reused an upload, or when the folder was deleted before; the function
        // can therefore be called after building and again from `close`.
        if (!artifact) {
            return;
        }
        const QString folder = QFileInfo(artifact->file).absolutePath();
        // The tab's path counts too, because an acknowledgement makes the uploaded file the tab's
        // package. If the store gave no copy of its own, that file still lies in the artifact's
        // folder and the folder has to stay.
        if ((tab->pendingUpload && liesIn(tab->pendingUpload->file, folder))
            || liesIn(tab->path, folder)) {
            return;
        }
        artifact->dispose();
        artifact.reset();
    }

    void publish()
    {
        if (!isValid()) {
            return close();
        }
        // A copy, since the acknowledgement clears `tab->pendingUpload` while it still works with
        // the upload it was given.
        const ViewerDraftUpload upload = *tab->pendingUpload;
        after(c.m_cloud->publishUpload(upload, project),
            [this, upload](QFuture<ViewerCloudBackup> published) {
                const ViewerCloudBackup revision = published.result();
                // The second check is for the acknowledgement itself, which saves sessions and
                // notifies others; the tab or account may be different once it returns.
                if (!isValid() || !c.acknowledgeSessionUpload(tab, upload, revision)
                    || !isValid()) {
                    return close();
                }
                listNewHead(revision);
                close();
            });
    }

    // The page lists the new head without a library load.
    void listNewHead(const ViewerCloudBackup &revision)
    {
        PageCloudSync *sync = PageCloudSync::of(page);
        if (!sync) {
            return;
        }
        sync->library().update([&](CloudLibraryFields &fields) {
            for (ViewerCloudProject &listed : fields.projects) {
                if (listed.projectId != project.projectId) {
                    continue;
                }
                // The new revision goes first and an entry with the same id is left out, so
                // listing it twice does no harm: r4 onto r3, r2 gives r4, r3, r2, and r4 once more
                // gives the same list.
                QList<ViewerCloudBackup> revisions{ revision };
                for (const ViewerCloudBackup &earlier : std::as_const(listed.backups)) {
                    if (earlier.id != revision.id) {
                        revisions.append(earlier);
                    }
                }
                listed.latestBackup = revision;
                listed.backups = revisions;
            }
        });
    }

    void fail(std::exception_ptr failure)
    {
        if (closed) {
            return;
        }
        // When the account or the tab has changed, the failure no longer concerns what the user
        // sees, so the run closes without touching the status.
        if (!isValid()) {
            return close();
        }
        // Set before the failure is sorted, so that both branches lead `close` to the retry delay
        // and not to the shorter wait after an edit.
        retry = true;
        try {
            std::rethrow_exception(failure);
        } catch (const ViewerCloudHeadConflictException &) {
            // The upload stays until the next run has seen the head: a commit whose reply was
            // lost comes back as a conflict when the connection retries it, and only the kept
            // upload tells that commit from another device's. A rebase drops it otherwise.
            c.m_drafts.persistSessionDraft(*tab);
            // Shown as a plain status, not an error: the next run rebases onto the other device's
            // revision by itself.
            c.setSessionSyncStatus(*tab, conflictText());
        } catch (...) {
            c.setSessionSyncStatus(
                *tab, failurePrefix() + viewerErrorMessage(std::current_exception()), true);
        }
        close();
    }

    // Reached from every stage and possibly twice, hence the flag. Order matters: the page is
    // released before the next run is scheduled, and the future resolves last, when whoever waits
    // for it finds the tab free again.
    void close()
    {
        if (closed) {
            return;
        }
        closed = true;
        disposeUnusedArtifact();
        // Done without asking `isValid`: a run cut short by a changed account or a closed tab must
        // release the page just the same, or no tab could publish again.
        if (c.m_publishing == tab.get()) {
            c.m_publishing = nullptr;
            if (page.liveness().isActive()) {
                page.status().setBusy(false);
            }
        }
        // Edits still pending are those made during the upload, or all of them after a failure. A
        // tab that changed hands gets no timer from this run.
        if (isValid() && sessionHasPendingCloudEdits(*tab)) {
            c.scheduleSessionCloudPublish(tab, retry ? kRetryDelay : kEditDelay);
        }
        // The future resolves after failures as well; they are told through the tab's status and
        // not through the future.
        finished.resolve();
    }

    TabPublishController &c;
    KorvaneViewerPage &page;
    const std::shared_ptr<PageTab> tab;
    const bool automatic;
    QString accountId;
    quint64 counter = 0;
    // The head confirmed at the start of the run. It is what the upload is published against, so a
    // later move of the head shows up as a conflict.
    ViewerCloudProject project;
    // Owned by this run, including its folder on disk, until `disposeUnusedArtifact` deletes the
    // folder or finds it in use.
    std::optional<ViewerCloudRevisionArtifact> artifact;
    bool retry = false;
    bool closed = false;
    SharedPromise<void> finished;
};

TabPublishController::TabPublishController(KorvaneViewerPage &page, TabDraftController &drafts,
    std::shared_ptr<TabPublishCloud> cloud, std::shared_ptr<RealtimeTimers> timers)
    : m_page(page)
    , m_drafts(drafts)
    , m_cloud(std::move(cloud))
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
    , m_rebase(std::make_unique<SessionRebase>(page, drafts, m_cloud))
{
}

TabPublishController::~TabPublishController() = default;

QString TabPublishController::automaticStartText()
{
    return QStringLiteral("Lokalni osnutek je shranjen. Sinhroniziram spremembe…");
}

QString TabPublishController::manualStartText()
{
    return QStringLiteral("Preverjam in objavljam shranjeni osnutek…");
}

QString TabPublishController::acknowledgedText()
{
    return QStringLiteral("Spremembe so potrjeno shranjene v Cloud.");
}

QString TabPublishController::conflictText()
{
    return QStringLiteral("Druga naprava je objavila spremembe. Lokalni osnutek je ohranjen; "
                          "varno usklajujem obe različici.");
}

QString TabPublishController::failurePrefix()
{
    return QStringLiteral("Shranjeno na tej napravi · Cloud še ni potrdil prenosa: ");
}

quint64 TabPublishController::accountChangeCounter() const
{
    PageCloudSync *sync = PageCloudSync::of(m_page);
    // Without a cloud sync the counter is a constant 0, so comparisons of it hold and the account
    // id alone decides.
    return sync ? sync->account().accountChangeCounter() : 0;
}

bool TabPublishController::isOpen(const std::shared_ptr<PageTab> &tab) const
{
    return tab && m_page.tabs().tabs().contains(tab);
}

bool TabPublishController::sessionHasPendingCloudEdits(const PageTab &tab)
{
    // A pending upload counts even when no editor has unpublished changes: its commit has not been
    // confirmed yet.
    return tab.view.cloudProjectId && !tab.isTeamShared()
        && (tab.pendingUpload || anyEditor(tab, &ViewerEditController::hasUnpublishedChanges));
}

void TabPublishController::scheduleSessionCloudPublish(
    const std::shared_ptr<PageTab> &tab, std::chrono::milliseconds delay)
{
    // Cancelled before the conditions are tested, so that a tab with nothing left to send, or with
    // automatic publishing switched off, also loses a timer armed earlier.
    cancelPublishTimer(*tab);
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    if (!m_page.stores().settings().autoPublishCloudEdits || !sessionHasPendingCloudEdits(*tab)
        || !account || tab->view.cloudOwnerId != account->id) {
        return;
    }
    // Timers of closed tabs go; none of them is running its callback now, since a callback
    // for a closed tab schedules nothing.
    for (auto entry = m_timersByTab.begin(); entry != m_timersByTab.end();) {
        entry = entry->tab.expired() ? m_timersByTab.erase(entry) : std::next(entry);
    }
    TabTimer &entry = m_timersByTab[tab.get()];
    // The map is keyed by the tab's address, which a later tab can be given again; the weak
    // pointer says whose entry it is. A fresh entry holds an empty one and is filled here.
    if (entry.tab.lock() != tab) {
        entry = { tab, nullptr };
    }
    std::shared_ptr<RealtimeTimer> &timer = entry.timer;
    if (!timer) {
        // The callback holds the tab weakly, so a waiting timer does not keep a closed tab alive.
        timer = m_timers->create([this, weakTab = std::weak_ptr<PageTab>(tab)] {
            // A timer callback: nothing it raises may leave it.
            try {
                timerFired(weakTab);
            } catch (...) {
            }
        });
    }
    timer->start(delay);
}

void TabPublishController::timerFired(const std::weak_ptr<PageTab> &weakTab)
{
    const std::shared_ptr<PageTab> tab = weakTab.lock();
    // `isOpen` is false for a null pointer, which covers a tab that was destroyed while the timer
    // ran. The setting is read again because it may have been switched off since.
    if (!m_page.liveness().isActive() || !isOpen(tab)
        || !m_page.stores().settings().autoPublishCloudEdits) {
        return;
    }
    if (m_page.status().isBusy() || m_publishing || m_resuming) {
        // Tried again later instead of dropped, as no other event is sure to come that would send
        // these edits.
        scheduleSessionCloudPublish(tab, kBusyDelay);
        return;
    }
    publishSessionEditedPackageToCloud(tab, true);
}

void TabPublishController::scheduleAutomaticCloudPublish()
{
    if (m_page.tabs().activeTab()) {
        m_page.openTabs().sessions().saveActiveSession();
    }
    // Every cloud tab is scheduled: one with nothing left to send (an undo back to the
    // published state) only has its armed timer cancelled.
    const QList<std::shared_ptr<PageTab>> tabs = m_page.tabs().tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        if (tab->view.cloudProjectId && !tab->isTeamShared()) {
            scheduleSessionCloudPublish(tab);
        }
    }
}

QFuture<void> TabPublishController::publishSessionEditedPackageToCloud(
    const std::shared_ptr<PageTab> &tab, bool automatic)
{
    if (!isOpen(tab)) {
        return QtFuture::makeReadyFuture();
    }
    // The run must be owned by a shared pointer for `shared_from_this`. This one is temporary;
    // from the first wait on, the continuations hold the run.
    return std::make_shared<Run>(*this, tab, automatic)->start();
}

QFuture<void> TabPublishController::publishEditedPackageToCloud()
{
    if (!m_page.workspace().requireEditAccess()) {
        return QtFuture::makeReadyFuture();
    }
    m_page.openTabs().sessions().saveActiveSession();
    // `value` gives a null pointer for an index outside the list, such as that of a page without
    // an active tab, and the next line turns it into a finished future.
    const std::shared_ptr<PageTab> tab = m_page.tabs().tabs().value(m_page.tabs().activeIndex());
    return tab ? publishSessionEditedPackageToCloud(tab, false) : QtFuture::makeReadyFuture();
}

// Loads the library anew and accepts the project's head only if account, counter and tab owner are
// the same after the load as before. The result also refreshes the page's lists, so they show the
// head the run works with.
QFuture<ViewerCloudProject> TabPublishController::freshSessionCloudProject(
    const std::shared_ptr<PageTab> &tab)
{
    // A copy and not a reference: after the load it is compared with the account of that moment.
    const std::optional<ViewerCloudAccount> account = m_page.account();
    const QString accountId = account ? account->id : QString();
    const quint64 counter = accountChangeCounter();
    const auto unconfirmed = [] {
        return FileException(FileFailure::readFailed,
            QStringLiteral("Cloud stanja še ni mogoče potrditi. Osnutek je ohranjen."));
    };
    QFuture<ViewerCloudLibrary> loading = m_cloud && m_cloud->isAvailable()
        ? m_cloud->loadLibrary()
        : failedFuture<ViewerCloudLibrary>(unconfirmed());
    return continueOn(this, loading,
        [this, tab, accountId, counter, unconfirmed](QFuture<ViewerCloudLibrary> loaded) {
            ViewerCloudLibrary library;
            try {
                library = loaded.result();
            } catch (...) {
                // The cause of the load's failure is replaced by one message, which tells the user
                // that the state is unconfirmed and the draft is kept.
                throw unconfirmed();
            }
            const std::optional<ViewerCloudAccount> &now = m_page.account();
            // A library from the cache, or one loaded with an issue, may list an old head.
            // Publishing against it would misjudge whether the tab is behind, so it counts as
            // unconfirmed.
            if (!m_page.liveness().isMounted() || !now || accountId.isEmpty()
                || now->id != accountId || accountChangeCounter() != counter
                || tab->view.cloudOwnerId != accountId || library.fromCache || library.loadIssue) {
                throw unconfirmed();
            }
            const auto found = std::find_if(library.projects.cbegin(), library.projects.cend(),
                [&](const ViewerCloudProject &project) {
                    return project.projectId == tab->view.cloudProjectId
                        && project.latestBackup.userId == accountId;
                });
            // Unlike the cases above, the library is confirmed here and the project is missing
            // from it, so the message says so.
            if (found == library.projects.cend()) {
                throw FormatException(QStringLiteral(
                    "Projekt ni več na voljo za objavo. Lokalni osnutek je ohranjen."));
            }
            if (PageCloudSync *sync = PageCloudSync::of(m_page)) {
                sync->library().update([&](CloudLibraryFields &fields) {
                    fields.projects = library.projects;
                    fields.archivedProjects = library.archivedProjects;
                });
            }
            return *found;
        });
}

// Turns a confirmed upload into the tab's new base. It works in three steps: check the revision
// and gather the photos, which may throw while the tab is still untouched; install everything at
// once; write the draft. False means that account or tab changed and nothing was installed.
bool TabPublishController::acknowledgeSessionUpload(const std::shared_ptr<PageTab> &tab,
    const ViewerDraftUpload &upload, const ViewerCloudBackup &revision)
{
    const std::optional<ViewerCloudAccount> account = m_page.account();
    const QString accountId = account ? account->id : QString();
    const quint64 counter = accountChangeCounter();
    // Owner, project, hash and length must all match; otherwise edits would be marked as published
    // that this revision does not hold.
    if (revision.userId != tab->view.cloudOwnerId || revision.projectId != tab->view.cloudProjectId
        || revision.sha256 != upload.sha256 || revision.byteLength != upload.byteLength) {
        throw FormatException(QStringLiteral("Potrditev Cloud ne ustreza poslanemu osnutku."));
    }

    // The photo each uploaded capture was published with.
    QHash<QString, std::optional<ViewerPhotoEdit>> photos;
    for (const ViewerDraftCapture &sent : upload.captures) {
        const QString id = sent.current.capture.id;
        const std::shared_ptr<ViewerEditController> editor = tab->view.editors.value(id);
        if (!editor) {
            continue;
        }
        const QString &sha256 = sent.current.sha256;
        const ViewerCapture *packaged =
            tab->view.package ? tab->view.package->captureById(id) : nullptr;
        // The photo is matched by the hash that was sent, not by what the editor shows now. If
        // photo P1 was sent and replaced by P2 meanwhile, the editor's edit does not match, and P1
        // is taken from the last cloud photo or, failing that, read from its file.
        if (editor->photoEdit() && editor->photoEdit()->capture.sha256 == sha256) {
            photos.insert(id, editor->photoEdit());
        } else if (editor->cloudPhotoEdit() && editor->cloudPhotoEdit()->capture.sha256 == sha256) {
            photos.insert(id, editor->cloudPhotoEdit());
        } else if ((packaged && packaged->sha256 == sha256)
            || editor->basePhotoSha256() == sha256) {
            // No photo edit: the capture was sent with the photo its package or editor already had
            // as its base.
            photos.insert(id, std::nullopt);
        } else {
            photos.insert(id,
                ViewerPhotoEdit{
                    sent.current, TabDraftController::readPhotoFile(sent.current.sourcePath) });
        }
    }

    const std::optional<ViewerCloudAccount> &now = m_page.account();
    if (!m_page.liveness().isActive() || accountChangeCounter() != counter || !now
        || now->id != accountId || accountId != tab->view.cloudOwnerId || !isOpen(tab)
        || !tab->view.package) {
        return false;
    }

    const bool shown = m_page.tabs().activeTab() == tab.get();
    {
        // Keeps the draft from being written half way, with the new package but editors not yet
        // marked. The guard lifts the mark at the end of the block, also on an exception, and that
        // has to happen before the draft is written below.
        m_drafts.tabsBeingWritten().insert(tab.get());
        const auto unmark = qScopeGuard([&] { m_drafts.tabsBeingWritten().remove(tab.get()); });
        // A copy is changed, not the package itself, since others may still hold the old pointer.
        auto installed = std::make_shared<ViewerProjectPackage>(*tab->view.package);
        installed->path = upload.file;
        installed->sha256 = upload.sha256;
        installed->project =
            installed->project.copyWith({ .updatedAt = revision.projectUpdatedAt });
        tab->view.package = installed;
        tab->path = upload.file;
        tab->id = tabKeyFor(*tab, upload.file);
        tab->pendingUpload.reset();
        tab->cloudConfirmedAt = revision.createdAt;
        if (shown) {
            // The page's view has a package pointer of its own; it must name the same object as
            // the tab's before the session is saved below.
            m_page.tabs().view().package = installed;
        }
        for (const ViewerDraftCapture &sent : upload.captures) {
            const QString id = sent.current.capture.id;
            if (const std::shared_ptr<ViewerEditController> editor = tab->view.editors.value(id)) {
                // Marks the document that was sent, not the editor's present one, so changes made
                // during the upload still count as unpublished.
                editor->markCloudSnapshotSaved(
                    sent.current.capture.document, photos.value(id), sent.current.sha256);
            }
        }
        if (shown) {
            m_page.openTabs().sessions().saveActiveSession();
        }
    }
    if (!m_drafts.persistSessionDraft(*tab)) {
        // The revision is in the cloud and the tab already stands on it in memory; only the local
        // record failed, which is why the message differs from that of a failed transfer.
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Cloud je potrdil prejem; lokalno potrdilo čaka na shranjevanje."));
    }
    setSessionSyncStatus(*tab, acknowledgedText());
    // The tab's path is now the uploaded file's, so whoever follows the open paths has to hear of
    // it.
    m_page.openTabs().sessions().notifyOpenPathsChanged();
    return true;
}

void TabPublishController::setSessionSyncStatus(PageTab &tab, const QString &text, bool error)
{
    m_drafts.showTabStatus(tab, text, error);
}

void TabPublishController::cancelPublishTimers()
{
    for (const TabTimer &entry : std::as_const(m_timersByTab)) {
        // Timers are stopped but kept in the map, and the next schedule of the same tab starts
        // them again.
        entry.timer->stop();
    }
}

void TabPublishController::cancelPublishTimer(const PageTab &tab)
{
    // `value` gives an empty entry for an unknown tab and adds none to the map, so a tab that was
    // never scheduled is simply passed over.
    if (const std::shared_ptr<RealtimeTimer> timer = m_timersByTab.value(&tab).timer) {
        timer->stop();
    }
}

bool TabPublishController::isPublishTimerArmed(const PageTab &tab) const
{
    const std::shared_ptr<RealtimeTimer> timer = m_timersByTab.value(&tab).timer;
    return timer && timer->isActive();
}

} // namespace korvane
