/*
 * Brings the open package in line with the sibling's structure snapshot, in steps chained by
 * futures that share one Run. A loaded or cached snapshot is either merged directly or, when it
 * has floor plans, taken through an import; changed floor plans in the owner's own project go on
 * to a published revision that the page reopens. Because the user can act during each wait, steps
 * test the account and package against the Run before they change the page, and stop quietly on a
 * mismatch. Both outcomes meet in settle(), which records the result and acknowledges it, and
 * end() releases the Run and lets the next refresh start.
 */
#include "sync/page/linked_structure_controller.h"

#include "base/backend_failures.h"
#include "base/failure.h"
#include "base/shared_future.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "bridge/viewer_tarnel_floor_plan_import.h"
#include "cloud/viewer_team_exception.h"
#include "floorplans/structure/viewer_structure_merge.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_library_state.h"
#include "sync/page/cloud_account_controller.h"
#include "sync/page/linked_structure_cache.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/tabs/capture_move_tabs.h"
#include "teams/viewer_team_opened_project.h"

namespace korvane {

namespace {

const QString kNotConfirmedText = QStringLiteral("Cloud ni potrdil tlorisa.");
const QString kNotListedText = QStringLiteral("Nova Cloud revizija še ni potrjena.");

// Rethrows the stored exception to sort it by type. An empty team code becomes none, so callers
// can compare a code that is present without a test for empty text.
std::optional<QString> backendCodeOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendDatabaseFailure &backend) {
        return backend.code();
    } catch (const ViewerTeamException &team) {
        // The guarded path keeps the database's code.
        return team.backendCode().isEmpty() ? std::nullopt : std::optional(team.backendCode());
    } catch (...) {
        return std::nullopt;
    }
}

bool isDeferral(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTarnelFloorPlanDeferred &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Returns a copy, so publish() can hold the record across its waits while the library's list is
// replaced.
std::optional<ViewerCloudProject> listedProject(
    const QList<ViewerCloudProject> &projects, const QString &projectId)
{
    for (const ViewerCloudProject &project : projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

} // namespace

// A key that is already present moves to the young end. Without the removal first, its old place
// in the order would later evict the fresh text. With 128 keys held, a new 129th drops the first
// in the order; both containers keep the same keys.
void LinkedStructureTexts::insert(const QString &key, const QString &text)
{
    m_order.removeOne(key);
    m_order.append(key);
    m_texts.insert(key, text);
    while (m_order.size() > kLimit) {
        m_texts.remove(m_order.takeFirst());
    }
}

// True when there was a text to remove; acknowledge() rebuilds the tabs only then.
bool LinkedStructureTexts::remove(const QString &key)
{
    m_order.removeOne(key);
    return m_texts.remove(key) > 0;
}

std::optional<QString> LinkedStructureTexts::value(const QString &key) const
{
    const auto found = m_texts.constFind(key);
    return found == m_texts.cend() ? std::nullopt : std::optional(*found);
}

// One refresh: what it started with, and what it holds until its end.
struct LinkedStructureController::Run
{
    bool allowBusy = false;
    QString accountId;
    QString ownerId;
    QString projectId;
    std::optional<QString> teamId;
    QString key;
    QString failureKey; // owner/project
    quint64 teamAccess = 0;
    // The package open at the start. It is compared by pointer, so an equal package in another
    // object also makes the run stale.
    PagePackage package;
    bool hasFloorPlans = false; // the snapshot in hand
    // Set in applyFloorPlans(); without it nothing is published and no receipts are committed.
    bool mayWrite = false;
    KorvaneStructureSnapshot snapshot;
    std::shared_ptr<ViewerTarnelFloorPlanPreparation> preparation;
    std::optional<ViewerCloudRevisionArtifact> artifact;
    std::optional<ViewerCloudProject> listed;
    // This run's share of m_publishing. It also tells fail() that the open package may rightly
    // have been replaced.
    bool publishing = false;
    // Resolved in end(), also after a failure, so the caller's future carries no error.
    SharedPromise<void> done;
};

LinkedStructureController::LinkedStructureController(
    KorvaneViewerPage &page, std::shared_ptr<LinkedStructureCloud> cloud)
    : m_page(&page)
    , m_cloud(std::move(cloud))
{
}

LinkedStructureController::~LinkedStructureController() = default;

QString LinkedStructureController::refreshFailedText()
{
    return QStringLiteral("Samodejno usklajevanje prostorov začasno ni uspelo: ");
}

QString LinkedStructureController::acknowledgementPendingText()
{
    return QStringLiteral("Prostori so posodobljeni, potrditev Tarnel pa še čaka: ");
}

LinkedStructureCache *LinkedStructureController::cache() const
{
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    return sync ? &sync->linkedStructures() : nullptr;
}

// Any tab's edits, also an inactive one's: the same rule as a photo move's.
bool LinkedStructureController::hasPendingEdits() const
{
    if (m_page->workspace().hasPendingReviewInteraction()
        || hasCaptureMoveEdits(m_page->tabs().view().editors)) {
        return true;
    }
    for (const std::shared_ptr<PageTab> &tab : m_page->tabs().tabs()) {
        if (hasCaptureMoveEdits(tab->view.editors)) {
            return true;
        }
    }
    return false;
}

// A shared project names its own owner and goes before the view's cloud owner, which may be
// absent.
std::optional<QString> LinkedStructureController::ownerId() const
{
    const PageViewState &view = m_page->tabs().view();
    if (view.sharedProject) {
        return view.sharedProject->project().project.ownerId;
    }
    return view.cloudOwnerId;
}

// The generation catches a change of team access that leaves the same account signed in.
bool LinkedStructureController::accountHolds(const Run &run) const
{
    return m_page && m_page->liveness().isActive() && m_page->account()
        && m_page->account()->id == run.accountId
        && m_page->cloudSync().teamAccessGeneration() == run.teamAccess;
}

// accountHolds() stands first because it tests m_page, which the two later tests dereference.
bool LinkedStructureController::packageHolds(const Run &run) const
{
    return accountHolds(run) && m_page->tabs().view().package == run.package && !hasPendingEdits();
}

QFuture<void> LinkedStructureController::refreshLinkedStructure(bool allowBusy)
{
    if (m_page) {
        m_page->home().refreshFolderArchives(); // whatever follows
    }
    // A refresh asked for while one runs is dropped, not queued, and its ready future looks the
    // same as that of a finished one.
    if (!m_page || m_running || !m_cloud || !m_cloud->isAvailable() || !cache()) {
        return QtFuture::makeReadyFuture();
    }
    const PageViewState &view = m_page->tabs().view();
    const std::optional<QString> owner = ownerId();
    if (!view.package || !m_page->account() || !owner || (m_page->status().isBusy() && !allowBusy)
        || (!view.cloudProjectId && !view.sharedProject) || hasPendingEdits()) {
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<Run>();
    run->allowBusy = allowBusy;
    run->accountId = m_page->account()->id;
    run->ownerId = *owner;
    run->package = view.package;
    run->projectId = view.package->project.id;
    if (view.sharedProject) {
        run->teamId = view.sharedProject->project().teamId;
    }
    // The cache key also tells accounts and teams apart, the failure key doesn't: for Ana's own
    // project they are "ana/ana/hisa/" and "ana/hisa".
    run->key = LinkedStructureCache::keyOf(
        run->accountId, run->ownerId, run->projectId, run->teamId.value_or(QString()));
    run->failureKey = run->ownerId + u'/' + run->projectId;
    run->teamAccess = m_page->cloudSync().teamAccessGeneration();
    // The cached snapshot gives the first value of hasFloorPlans, so a load that fails before any
    // new snapshot arrives is still recorded as a floor-plan failure if the last one had floor
    // plans.
    const std::optional<KorvaneStructureSnapshot> applied = cache()->snapshot(run->key);
    run->hasFloorPlans = applied && !applied->floorPlans.isEmpty();
    // Set before the load starts, and cleared only in end(), so every way out from here on has to
    // pass through end().
    m_running = true;
    whenSucceeded(
        this,
        m_cloud->load(run->ownerId, run->projectId, applied ? applied->version : 0, run->teamId),
        [this, run](const std::optional<KorvaneStructureSnapshot> &newer) { loaded(run, newer); },
        [this, run](std::exception_ptr failure) { fail(run, failure); });
    return run->done.future();
}

void LinkedStructureController::loaded(
    const RunPtr &run, const std::optional<KorvaneStructureSnapshot> &newer)
{
    LinkedStructureCache *structures = cache();
    if (!packageHolds(*run) || !structures) {
        end(run);
        return;
    }
    // No newer snapshot means the cached one still stands. It is applied again, as the open
    // package may not be the one made from it, for instance after the project was reopened.
    const std::optional<KorvaneStructureSnapshot> snapshot =
        newer ? newer : structures->snapshot(run->key);
    if (!snapshot) {
        end(run);
        return;
    }
    run->snapshot = *snapshot;
    run->hasFloorPlans = !snapshot->floorPlans.isEmpty();
    if (run->hasFloorPlans) {
        applyFloorPlans(run, *snapshot);
    } else {
        applyPlain(run, *snapshot, newer.has_value());
    }
}

// Merges a snapshot without floor plans. If nothing new was loaded and the open package is the
// very object the cache made, the merge is skipped and only the acknowledgement is sent again,
// which gives one that failed earlier another try.
void LinkedStructureController::applyPlain(
    const RunPtr &run, const KorvaneStructureSnapshot &snapshot, bool loadedNew)
{
    // Tests the account only: settle() puts a new package in place of run->package, so
    // packageHolds() would turn false and stop the acknowledgement.
    const std::function<bool()> accountTest = [this, run] { return accountHolds(*run); };
    if (!loadedNew && cache()->package(run->key) == m_page->tabs().view().package) {
        whenSucceeded(
            this, acknowledge(snapshot, run->ownerId, accountTest), [this, run] { end(run); },
            [this, run](std::exception_ptr) { end(run); });
        return;
    }
    const PagePackage structured = std::make_shared<const ViewerProjectPackage>(
        applyViewerStructure(*m_page->tabs().view().package, snapshot));
    settle(run, snapshot, structured, accountTest);
}

// Records, installs and saves what was applied, then acknowledges it.
void LinkedStructureController::settle(const RunPtr &run, const KorvaneStructureSnapshot &snapshot,
    const PagePackage &package, std::function<bool()> currency)
{
    // The refresh has succeeded, so an earlier failure text for this project no longer applies.
    m_floorPlanFailures.remove(run->failureKey);
    // Stores the same pointer that gets installed; the next refresh recognises its own package by
    // it.
    cache()->store(run->key, snapshot, package);
    // After a publish the open package is passed in itself, and there is nothing to install.
    // Otherwise the session is saved after the install, when the view already holds the new
    // package.
    if (m_page->tabs().view().package != package) {
        install(package);
        m_page->openTabs().sessions().saveActiveSession();
    }
    whenSucceeded(
        this, acknowledge(snapshot, run->ownerId, std::move(currency)), [this, run] { end(run); },
        [this, run](std::exception_ptr) { end(run); });
}

void LinkedStructureController::applyFloorPlans(
    const RunPtr &run, const KorvaneStructureSnapshot &snapshot)
{
    ViewerTarnelFloorPlanImport *floorPlans = m_cloud->floorPlans();
    if (!floorPlans) {
        end(run);
        return;
    }
    // The structure is laid over the package first, so the import works on the spaces of this
    // snapshot.
    const ViewerProjectPackage laid = applyViewerStructure(*run->package, snapshot);
    // Only the owner's own project outside a team may be written. With "ana" signed in, a project
    // of "ana" without a team gives true; the same project opened through a team, or one owned by
    // "bor", gives false.
    run->mayWrite = !run->teamId && run->accountId == run->ownerId;
    const QPointer<LinkedStructureController> self(this);
    // The import may ask this after the controller is gone; the guarded pointer then answers false
    // instead of reaching a destroyed object.
    const std::function<bool()> packageTest = [self, run] {
        return self && self->packageHolds(*run);
    };
    whenSucceeded(
        this,
        floorPlans->prepare(laid, packageTest, run->ownerId, snapshot, run->teamId, run->mayWrite),
        [this, run](const std::shared_ptr<ViewerTarnelFloorPlanPreparation> &preparation) {
            run->preparation = preparation;
            prepared(run);
        },
        [this, run](std::exception_ptr failure) { fail(run, failure); });
}

void LinkedStructureController::prepared(const RunPtr &run)
{
    if (!packageHolds(*run)) {
        end(run);
        return;
    }
    // Changed floor plans lead to a new revision only where the run may write. With two changes
    // and mayWrite false, the code goes on below and the result is installed in this page alone,
    // with no receipts.
    if (run->preparation->changedCount() > 0 && run->mayWrite) {
        publish(run);
        return;
    }
    const QPointer<LinkedStructureController> self(this);
    const std::function<bool()> packageTest = [self, run] {
        return self && self->packageHolds(*run);
    };
    const QFuture<void> committed =
        run->mayWrite ? run->preparation->commitReceipts(packageTest) : QtFuture::makeReadyFuture();
    whenSucceeded(
        this, committed,
        [this, run] {
            // Committing the receipts was another wait, so edits begun meanwhile still stop the
            // install.
            if (!packageHolds(*run)) {
                end(run);
                return;
            }
            run->preparation->adopt();
            // Copied into an object of its own, since end() disposes of the preparation while the
            // page keeps the package.
            const PagePackage package =
                std::make_shared<const ViewerProjectPackage>(run->preparation->package());
            settle(run, run->snapshot, package, [this, run] { return accountHolds(*run); });
        },
        [this, run](std::exception_ptr failure) { fail(run, failure); });
}

// The owner's floor plans changed: one new revision, published against the listed head.
void LinkedStructureController::publish(const RunPtr &run)
{
    PageCloudSync *sync = PageCloudSync::of(*m_page);
    const std::optional<ViewerCloudProject> record =
        sync ? listedProject(sync->library().fields().projects, run->projectId) : std::nullopt;
    const std::shared_ptr<TabPublishCloud> publishing = m_cloud->publishing();
    // The open package has to be the listed head. If the list already shows another revision, a
    // publish from here would be built on an outdated base, so the run ends without a message.
    if (!record || record->latestBackup.sha256 != run->package->sha256 || !publishing) {
        end(run);
        return;
    }
    const ViewerProjectPackage &prepared = run->preparation->package();
    const PagePackage base = std::make_shared<const ViewerProjectPackage>(prepared);
    const QString selected = m_page->tabs().view().selectedCapture
        ? m_page->tabs().view().selectedCapture->capture.id
        : QString();
    const auto failed = [this, run](std::exception_ptr failure) { fail(run, failure); };
    whenSucceeded(
        this, publishing->buildRevision(base, {}, selected, prepared.captures),
        [this, run, record, publishing, failed](const ViewerCloudRevisionArtifact &artifact) {
            // Kept in the run so that end() disposes of the artifact whichever later step stops
            // the run.
            run->artifact = artifact;
            // The revision took time to build, so the preparation is validated again just before
            // the upload.
            whenSucceeded(
                this, run->preparation->revalidate(),
                [this, run, record, publishing, artifact, failed] {
                    if (!packageHolds(*run)) {
                        end(run);
                        return;
                    }
                    // Raised only now, after the last test, so input is held back for the upload
                    // and reopening but not for the build before them.
                    setPublishing(*run, true);
                    ViewerDraftUpload upload;
                    upload.file = artifact.file;
                    upload.sha256 = artifact.sha256;
                    upload.byteLength = artifact.byteLength;
                    upload.projectUpdatedAt = artifact.exportedAt;
                    // The head that matched the open package above. The record was captured by
                    // value, so a library refresh during the build can't change the base.
                    upload.baseRevisionSha256 = record->latestBackup.sha256;
                    whenSucceeded(
                        this, publishing->publishUpload(upload, *record),
                        [this, run](
                            const ViewerCloudBackup &revision) { published(run, revision); },
                        failed);
                },
                failed);
        },
        failed);
}

void LinkedStructureController::published(const RunPtr &run, const ViewerCloudBackup &revision)
{
    if (!packageHolds(*run)) {
        end(run); // the revision stays in the cloud; the open package is left as it is
        return;
    }
    // The answer must name the uploaded content, this project and this owner. Anything else is
    // treated as a failure, even though the upload call itself succeeded.
    if (revision.sha256 != run->artifact->sha256 || revision.projectId != run->projectId
        || revision.userId != run->ownerId) {
        fail(run, std::make_exception_ptr(FormatException(kNotConfirmedText)));
        return;
    }
    const QString sha256 = revision.sha256;
    whenSucceeded(
        this, m_cloud->publishing()->loadLibrary(),
        [this, run, sha256](const ViewerCloudLibrary &library) {
            if (!packageHolds(*run)) {
                end(run);
                return;
            }
            const std::optional<ViewerCloudProject> listed =
                listedProject(library.projects, run->projectId);
            // The freshly loaded library must show the new revision as head before the page
            // reopens it; a list that still shows the former head fails here.
            if (!listed || listed->latestBackup.userId != run->ownerId
                || listed->latestBackup.sha256 != sha256) {
                fail(run, std::make_exception_ptr(FormatException(kNotListedText)));
                return;
            }
            run->listed = listed;
            PageCloudSync *sync = PageCloudSync::of(*m_page);
            const QFuture<void> followed = sync ? sync->parts().headRefresh->refreshOpenCloudHead(
                                               *listed, *m_page->account(), run->allowBusy)
                                                : QtFuture::makeReadyFuture();
            whenSucceeded(
                this, followed,
                [this, run, library] {
                    PageCloudSync *sync = PageCloudSync::of(*m_page);
                    if (sync) {
                        // The open library takes over the fresh list: the acknowledgement looks
                        // the project up there, and the next publish compares its head with the
                        // open package.
                        sync->library().update([&library](CloudLibraryFields &fields) {
                            fields.projects = library.projects;
                        });
                    }
                    reopened(run);
                },
                [this, run](std::exception_ptr failure) { fail(run, failure); });
        },
        [this, run](std::exception_ptr failure) { fail(run, failure); });
}

// Finishes a publish once the head refresh is done. Receipts are committed only when the new
// revision is really the open package, so a reopening that didn't happen leaves them uncommitted.
void LinkedStructureController::reopened(const RunPtr &run)
{
    const QString sha256 = run->listed->latestBackup.sha256;
    const QPointer<LinkedStructureController> self(this);
    // Stands in for packageHolds(), which compares with the package from before the publish and
    // would now be false. The project id and hash identify the reopened one.
    const std::function<bool()> installed = [self, run, sha256] {
        if (!self || !self->accountHolds(*run)) {
            return false;
        }
        const PagePackage &open = self->m_page->tabs().view().package;
        return open && open->project.id == run->projectId && open->sha256 == sha256
            && !self->hasPendingEdits();
    };
    if (!installed()) {
        end(run);
        return;
    }
    whenSucceeded(
        this, run->preparation->commitReceipts(installed),
        [this, run, installed] {
            if (!installed()) {
                end(run);
                return;
            }
            setPublishing(*run, false);
            // The open package is passed back in, so settle() installs nothing and only records
            // and acknowledges.
            settle(run, run->snapshot, m_page->tabs().view().package, installed);
        },
        [this, run](std::exception_ptr failure) { fail(run, failure); });
}

// The review controls and photo moves read the flag when the page is built.
void LinkedStructureController::setPublishing(Run &run, bool publishing)
{
    // Makes repeated calls free of a tab rebuild, so end() can clear the flag without asking
    // whether it was raised.
    if (run.publishing == publishing) {
        return;
    }
    run.publishing = publishing;
    m_publishing = publishing;
    if (m_page && m_page->liveness().isActive()) {
        m_page->openTabs().rebuild();
    }
}

// Swaps the open package and carries the selection over by id. The tabs are rebuilt last, when no
// selection points to something the new package lacks.
void LinkedStructureController::install(const PagePackage &package)
{
    PageViewState &view = m_page->tabs().view();
    view.package = package;
    // The view holds a copy of the capture, so it is fetched again from the new package, or
    // cleared if the id is gone.
    if (view.selectedCapture) {
        const ViewerCapture *same = package->captureById(view.selectedCapture->capture.id);
        view.selectedCapture = same ? std::optional<ViewerCapture>(*same) : std::nullopt;
    }
    if (view.selectedSpaceId) {
        const bool held = std::any_of(package->spaces.cbegin(), package->spaces.cend(),
            [&view](const KorvaneSpace &space) { return space.id == *view.selectedSpaceId; });
        if (!held) {
            view.selectedSpaceId.reset();
        }
    }
    m_page->openTabs().rebuild();
}

// Ends a run that failed. The preparation is told first, even when the failure is then kept from
// the user.
void LinkedStructureController::fail(const RunPtr &run, std::exception_ptr failure)
{
    if (run->preparation) {
        const QPointer<LinkedStructureController> self(this);
        run->preparation->recordFailure(
            failure, [self, run] { return self && self->packageHolds(*run); });
    }
    // Deferrals and failures of a stale run end without a message. A replaced package counts as
    // stale only when not publishing, because reopening the new revision replaces it as part of
    // the run.
    if (isDeferral(failure) || !accountHolds(*run)
        || (m_page->tabs().view().package != run->package && !run->publishing)) {
        end(run);
        return;
    }
    const std::optional<QString> code = backendCodeOf(failure);
    // For a team project these codes are handled as lost team access. Other codes, or the same
    // ones in a project without a team, only reach the status line.
    if (run->teamId && code && (*code == u"42501" || *code == u"28000" || *code == u"PGRST301")) {
        // Collects the projects of the team-shared tabs, less this run's own. Using a set means
        // that several tabs of one project count once.
        QSet<QString> others;
        const QString identity = *run->teamId + u'/' + run->ownerId + u'/' + run->projectId;
        for (const std::shared_ptr<PageTab> &tab : m_page->tabs().tabs()) {
            if (tab->isTeamShared()) {
                others.insert(tab->view.sharedProject->project().identity());
            }
        }
        others.remove(identity);
        if (PageCloudSync *sync = PageCloudSync::of(*m_page)) {
            sync->parts().teams->teamAccessLost();
            sync->accounts().dropSharedSessions(others);
            sync->parts().teams->refreshTeamProjects(true);
        }
    }
    const QString text = viewerErrorMessage(failure);
    // Kept under owner and project until a later refresh settles, so the text outlives the status
    // line.
    if (run->hasFloorPlans) {
        m_floorPlanFailures.insert(run->failureKey, text);
    }
    m_page->status().setStatus(refreshFailedText() + text, true);
    end(run);
}

// The one way out of a started run. The running flag is cleared first and the future resolved
// last, so whoever waits on it finds the resources released and can start another refresh.
void LinkedStructureController::end(const RunPtr &run)
{
    m_running = false;
    setPublishing(*run, false);
    if (run->preparation) {
        run->preparation->dispose();
    }
    if (run->artifact) {
        run->artifact->dispose();
    }
    run->done.resolve();
}

// Drops the future: a failure is already reported inside acknowledge(), and the caller has nothing
// to wait for.
void LinkedStructureController::acknowledgeAppliedStructure(
    const KorvaneStructureSnapshot &snapshot, const QString &ownerId,
    std::function<bool()> stillCurrent)
{
    acknowledge(snapshot, ownerId, std::move(stillCurrent));
}

// Tells the backend which snapshot version this installation applied, in two calls: first the
// client id, then the acknowledgement. stillCurrent is called without a test for empty, so it has
// to hold a function.
QFuture<void> LinkedStructureController::acknowledge(const KorvaneStructureSnapshot &snapshot,
    const QString &ownerId, std::function<bool()> stillCurrent)
{
    const auto ownerSignedIn = [this, ownerId] {
        return m_page && m_page->account() && m_page->account()->id == ownerId;
    };
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    // Cases where there is nothing to send, or nobody to send it for, end as a finished
    // acknowledgement without a message.
    if (!sync || !stillCurrent() || !m_cloud || !m_cloud->isAvailable() || !ownerSignedIn()
        || !sync->library().fields().live) {
        return QtFuture::makeReadyFuture();
    }
    const std::optional<ViewerCloudProject> listed =
        listedProject(sync->library().fields().projects, snapshot.projectId);
    if (!listed || listed->latestBackup.userId != ownerId) {
        return QtFuture::makeReadyFuture(); // members of a team never acknowledge
    }
    const QString key = ownerId + u'/' + snapshot.projectId;
    // The callbacks hold copies of this promise, and each branch resolves one of them. A branch
    // that didn't would leave the refresh running, since it waits for this future before it ends.
    SharedPromise<void> done;
    const auto failed = [this, key, stillCurrent, done](std::exception_ptr failure) {
        const std::optional<QString> code = backendCodeOf(failure);
        // With these two codes the acknowledgement counts as not offered by the backend, so the
        // user sees no message and nothing is marked as pending.
        const bool notOffered = code && (*code == u"PGRST202" || *code == u"42883");
        if (!notOffered && m_page && stillCurrent()) {
            const QString text = acknowledgementPendingText() + viewerErrorMessage(failure);
            m_page->status().setStatus(text, true);
            // Stays until an acknowledgement for the same owner and project succeeds; a repeated
            // failure replaces the text.
            m_pendingAcks.insert(key, text);
            if (ViewerMessageBar *bar = m_page->messageBar()) {
                bar->showMessage(
                    { .key = QStringLiteral("viewer-structure-acknowledgement"), .text = text });
            }
        }
        done.resolve();
    };
    whenSucceeded(
        this, m_cloud->installationClientId(),
        [this, snapshot, ownerId, key, stillCurrent, ownerSignedIn, done, failed](
            const QString &clientId) {
            // The account can change while the client id is fetched; the version must not be
            // acknowledged for an owner who is no longer signed in.
            if (!stillCurrent() || !ownerSignedIn()) {
                done.resolve();
                return;
            }
            whenSucceeded(
                this,
                m_cloud->acknowledgeApplied(
                    clientId, snapshot.version, ownerId, snapshot.projectId),
                [this, key, stillCurrent, done] {
                    // The removal comes last in the test, so an outdated answer leaves the pending
                    // text alone, and the tabs are rebuilt only if there was one.
                    if (m_page && stillCurrent() && m_pendingAcks.remove(key)) {
                        m_page->openTabs().rebuild();
                    }
                    done.resolve();
                },
                failed);
        },
        failed);
    return done.future();
}

} // namespace korvane
