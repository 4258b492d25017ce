/*
 * Keeps track of which folders of the open cloud project are archived and lets the user view,
 * restore and archive them. Snapshots are remembered per key of account, owner, project and team;
 * refresh turns the current one, with the archived photos, into the hidden folder and capture sets
 * that the getters hand out. Loads and changes are asynchronous: before a result is used, the
 * active state, account generation and key are compared with those at the start, and a change
 * counter makes overlapping loads lose. A change is followed by a fresh load, and
 * clearAccountState drops what belonged to the account.
 */
#include "home/folder_archive_controller.h"

#include "base/background_work.h"
#include "base/files.h"
#include "base/shared_future.h"
#include "base/when_finished.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/screens/viewer_cloud_folder_archive_dialog.h"
#include "home/archive_dialog_body.h"
#include "home/archived_folder_capture_dialog.h"
#include "home/cloud_photo_archive_dialog.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "library/name_order/viewer_project_sort.h"
#include "model/viewer_source_store.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/page/viewer_message_bar.h"
#include "teams/viewer_team_opened_project.h"
#include "workspace/source_image_check.h"

#include <QFile>

namespace korvane {

namespace {

const QString kFolderArchiveLabel = QStringLiteral("Arhiviranje map");

QFuture<void> finishedAtOnce()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

// The four inputs of the last projection, compared as the same objects, and its results.
struct FolderArchiveController::Inputs
{
    std::shared_ptr<const ViewerProjectPackage> package;
    std::shared_ptr<const ViewerFolderArchiveSnapshot> snapshot;
    QSet<QString> photoIds;
    std::optional<QSet<QString>> libraryFolderIds; // an own project's listed folders

    // Sets compare by their shared data first, so the same sets cost nothing.
    bool sameAs(const Inputs &other) const
    {
        return package == other.package && snapshot == other.snapshot && photoIds == other.photoIds
            && libraryFolderIds == other.libraryFolderIds;
    }
};

// The results of one set of inputs. refresh replaces the object as a whole, so `visible` goes
// together with the sets it was made from.
struct FolderArchiveController::Projection
{
    Inputs inputs;
    QSet<QString> hiddenFolderIds;
    QSet<QString> hiddenCaptureIds;
    // The last visible package given, for the package it was made of.
    FolderVisiblePackage visible;
};

// What one snapshot load compares when it ends.
struct FolderArchiveController::Load
{
    QString key;
    QString accountId;
    quint64 accountGeneration = 0;
    // The key's entry in m_changeCounters when the load began; 0 when no change was made yet.
    int changeCounter = 0;
};

FolderArchiveController::FolderArchiveController(
    KorvaneViewerPage &page, FolderArchiveServices services, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_services(std::move(services))
{
    // A service that was not passed in is taken from the page, and the code below relies on these
    // three being set. retryCardPreview stays optional and is tested where it is called.
    if (!m_services.cloud) {
        m_services.cloud = pageFolderArchiveCloud(page);
    }
    if (!m_services.workspace) {
        m_services.workspace = pageFolderArchiveWorkspace(page);
    }
    if (!m_services.library) {
        m_services.library = pageHomeActionsLibrary(page);
    }
}

FolderArchiveController::~FolderArchiveController() = default;

bool FolderArchiveController::isActive() const
{
    return m_page.liveness().isActive();
}

std::optional<QString> FolderArchiveController::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    return account ? std::optional<QString>(account->id) : std::nullopt;
}

quint64 FolderArchiveController::accountGeneration() const
{
    return m_services.library->accountGeneration();
}

// The owner of a team-shared project for a tab that shows one, else the tab's cloud owner.
std::optional<QString> FolderArchiveController::ownerId() const
{
    const PageViewState &view = m_page.tabs().view();
    if (view.sharedProject) {
        return view.sharedProject->project().project.ownerId;
    }
    return view.cloudOwnerId;
}

std::optional<QString> FolderArchiveController::teamId() const
{
    const PageViewState &view = m_page.tabs().view();
    return view.sharedProject ? std::optional<QString>(view.sharedProject->project().teamId)
                              : std::nullopt;
}

// Account a, owner o and project p give "a/o/p//", and team t makes it "a/o/p/t/"; the empty team
// keeps its slash, so the shape is fixed. There is no key without an account, an owner and an open
// package, and the callers take that as no folder archive.
std::optional<QString> FolderArchiveController::folderArchiveKey() const
{
    const std::optional<QString> account = accountId();
    const std::optional<QString> owner = ownerId();
    const PagePackage &package = m_page.tabs().view().package;
    if (!account || !owner || !package) {
        return std::nullopt;
    }
    return *account + u'/' + *owner + u'/' + package->project.id + u'/'
        + teamId().value_or(QString()) + u'/';
}

std::optional<ViewerFolderArchiveSnapshot> FolderArchiveController::rememberedSnapshot(
    const QString &key) const
{
    // constFind instead of value, since a missing key would give a null pointer to dereference.
    // The caller gets a copy that later changes of the map do not touch.
    const auto found = m_snapshots.constFind(key);
    return found == m_snapshots.cend() ? std::nullopt
                                       : std::optional<ViewerFolderArchiveSnapshot>(**found);
}

std::optional<ViewerFolderArchiveSnapshot> FolderArchiveController::folderArchiveSnapshot() const
{
    const std::optional<QString> key = folderArchiveKey();
    return key ? rememberedSnapshot(*key) : std::nullopt;
}

QSet<QString> FolderArchiveController::photoArchiveIds() const
{
    const PageViewState &view = m_page.tabs().view();
    if (view.sharedProject) {
        return view.sharedProject->project().archivedPhotoIds;
    }
    if (view.cloudProjectId) {
        return m_services.library->view().archivedPhotoIdsByProject.value(*view.cloudProjectId);
    }
    return {};
}

std::optional<ViewerCloudProject> FolderArchiveController::listedProject(
    const QString &projectId) const
{
    // Kept in a local because the loop walks through pointers to its lists. The active list is
    // searched before the archived one.
    const CloudLibraryFields library = m_services.library->view();
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            if (project.projectId == projectId) {
                return project;
            }
        }
    }
    return std::nullopt;
}

// The open tab's listed own project (no team tab); none otherwise.
std::optional<ViewerCloudProject> FolderArchiveController::currentCloudProject() const
{
    const PageViewState &view = m_page.tabs().view();
    if (view.sharedProject || !view.cloudProjectId) {
        return std::nullopt;
    }
    return listedProject(*view.cloudProjectId);
}

FolderArchiveController::Inputs FolderArchiveController::projectionInputs() const
{
    Inputs inputs;
    const PageViewState &view = m_page.tabs().view();
    inputs.package = view.package;
    // The pointer itself is taken, null when nothing is remembered, so sameAs can tell a newly
    // stored snapshot from the last one.
    if (const std::optional<QString> key = folderArchiveKey()) {
        inputs.snapshot = m_snapshots.value(*key);
    }
    inputs.photoIds = photoArchiveIds();
    if (!view.sharedProject && view.cloudProjectId) {
        const CloudLibraryFields library = m_services.library->view();
        const auto listed = library.archivedFolderIdsByProject.constFind(*view.cloudProjectId);
        // An entry that is present but empty is still a list: it says that no folder is archived
        // and overrides the snapshot in refresh. Without an entry the field stays unset and the
        // snapshot decides.
        if (listed != library.archivedFolderIdsByProject.cend()) {
            inputs.libraryFolderIds = *listed;
        }
    }
    return inputs;
}

// Rebuilds the projection when an input differs from the last time and otherwise returns at once,
// so the getters can call it freely.
void FolderArchiveController::refresh()
{
    Inputs inputs = projectionInputs();
    if (m_projection && m_projection->inputs.sameAs(inputs)) {
        return;
    }
    auto projection = std::make_unique<Projection>();
    projection->inputs = std::move(inputs);
    const Inputs &in = projection->inputs;
    if (!in.package) {
        // Without a package there is no folder tree to work with, so the archived photos are
        // hidden and no folder is.
        projection->hiddenCaptureIds = in.photoIds;
    } else {
        // The library's list is written for the head revision and wins over the snapshot.
        const QSet<QString> archivedFolders = in.libraryFolderIds
            ? *in.libraryFolderIds
            : (in.snapshot ? in.snapshot->archivedFolderIds() : QSet<QString>());
        QList<KorvaneCapture> captures;
        captures.reserve(in.package->captures.size());
        for (const ViewerCapture &capture : in.package->captures) {
            captures.append(capture.capture);
        }
        const ViewerProjectArchiveProjection result = viewerProjectArchiveProjection(
            in.package->folders, captures, archivedFolders, in.photoIds);
        projection->hiddenFolderIds = result.hiddenFolderIds;
        projection->hiddenCaptureIds = result.excludedCaptureIds;
    }
    m_projection = std::move(projection);
}

QSet<QString> FolderArchiveController::archivedCaptureIds() const
{
    // Run first in both getters: it brings the sets up to date and makes m_projection non-null
    // before it is read.
    const_cast<FolderArchiveController *>(this)->refresh();
    return m_projection->hiddenCaptureIds;
}

QSet<QString> FolderArchiveController::hiddenFolderIds() const
{
    const_cast<FolderArchiveController *>(this)->refresh();
    return m_projection->hiddenFolderIds;
}

FolderVisiblePackage FolderArchiveController::visiblePackage(
    const std::shared_ptr<const ViewerProjectPackage> &package) const
{
    // Must come before m_projection is read: it may replace the projection, and a reference to the
    // old `visible` would dangle.
    const QSet<QString> hidden = hiddenFolderIds();
    FolderVisiblePackage &kept = m_projection->visible;
    // The same view while its package and the projection stay, so screens keep their state.
    if (kept.isNull() || kept.open() != package) {
        kept = FolderVisiblePackage(package, hidden);
    }
    return kept;
}

// A key can have a usable snapshot and still be unavailable, after a failed load or an answer
// marked unavailable; the old snapshot then still hides folders, but changes are refused.
bool FolderArchiveController::folderArchiveAvailable() const
{
    const std::optional<QString> key = folderArchiveKey();
    if (!key || m_unavailable.contains(*key)) {
        return false;
    }
    const std::shared_ptr<const ViewerFolderArchiveSnapshot> snapshot = m_snapshots.value(*key);
    return snapshot && snapshot->available;
}

std::optional<int> FolderArchiveController::archivedFolderCount() const
{
    const std::optional<ViewerFolderArchiveSnapshot> snapshot = folderArchiveSnapshot();
    const PagePackage &package = m_page.tabs().view().package;
    if (!snapshot || !snapshot->available || !package) {
        return std::nullopt;
    }
    // Counts the archived ids that the open package still has, leaving out its root: with three
    // archived ids of which one is no longer in the package, the answer is 2. None means the count
    // is unknown, which is not the same as 0.
    const QSet<QString> archived = snapshot->archivedFolderIds();
    int count = 0;
    for (const KorvaneFolder &folder : package->folders) {
        if (!folder.isProjectRoot && archived.contains(folder.id)) {
            count += 1;
        }
    }
    return count;
}

void FolderArchiveController::leaveArchivedFolderSelection()
{
    const std::optional<ViewerCapture> &selected = m_page.tabs().view().selectedCapture;
    const std::optional<QString> folderId = selected ? selected->capture.folderId : std::nullopt;
    // hiddenFolderIds refreshes the projection, so a snapshot remembered just before this call
    // already counts.
    if (folderId && hiddenFolderIds().contains(*folderId)) {
        m_services.workspace->leaveShownCapture();
    }
}

// A load begun at counter 0 is dropped once changeFolderArchive has raised it to 1: its answer may
// predate the change and would bring the old state back.
bool FolderArchiveController::loadStillCounts(const Load &load) const
{
    return isActive() && accountGeneration() == load.accountGeneration
        && m_changeCounters.value(load.key) == load.changeCounter;
}

QFuture<void> FolderArchiveController::refreshFolderArchives()
{
    const std::optional<QString> key = folderArchiveKey();
    const std::optional<QString> owner = ownerId();
    const std::optional<QString> account = accountId();
    const PagePackage package = m_page.tabs().view().package;
    // No load starts beside a change or beside another load of the same key. The future returned
    // then is already finished and does not wait for that load.
    if (m_changing || !m_services.cloud->isAvailable() || !key || !owner || !account || !package
        || m_loading.contains(*key)) {
        return finishedAtOnce();
    }
    const Load load{ *key, *account, accountGeneration(), m_changeCounters.value(*key) };
    m_loading.insert(*key);
    SharedPromise<void> handled;
    whenFinished(this, m_services.cloud->loadProjectArchives(*owner, package->project.id, teamId()),
        [this, load, handled](QFuture<ViewerFolderArchiveSnapshot> finished) {
            try {
                const ViewerFolderArchiveSnapshot snapshot = finished.result();
                applyLoaded(load, snapshot);
            } catch (...) {
                applyLoadFailure(load, std::current_exception());
            }
            // Removed after the result is applied, so a refresh triggered by stateChanged cannot
            // start the same load again.
            m_loading.remove(load.key);
            handled.resolve();
        });
    return handled.future();
}

void FolderArchiveController::applyLoaded(
    const Load &load, const ViewerFolderArchiveSnapshot &snapshot)
{
    if (!loadStillCounts(load) || accountId() != load.accountId) {
        return; // an archive change or a sign-in change overlapped the load
    }
    // The page shows something else by now: the snapshot is kept for its own key, and the open tab
    // is left alone.
    if (folderArchiveKey() != load.key) {
        rememberFolderArchive(load.key, snapshot);
        return;
    }
    rememberFolderArchive(load.key, snapshot);
    leaveArchivedFolderSelection();
    stateChanged();
    const PageViewState &view = m_page.tabs().view();
    if (!view.sharedProject && view.cloudOwnerId == load.accountId) {
        if (const std::optional<ViewerCloudProject> project = currentCloudProject()) {
            if (m_services.retryCardPreview) {
                m_services.retryCardPreview(*project); // its archived folders may have changed
            }
        }
    }
}

void FolderArchiveController::applyLoadFailure(const Load &load, const std::exception_ptr &failure)
{
    // Unlike a good answer, a failure for a key no longer shown is dropped: it is neither marked
    // nor reported.
    if (!loadStillCounts(load) || folderArchiveKey() != load.key) {
        return;
    }
    m_unavailable.insert(load.key);
    m_page.status().setStatus(
        QStringLiteral("Arhiva map ni bilo mogoče preveriti: ") + viewerErrorMessage(failure),
        true);
    stateChanged();
}

void FolderArchiveController::rememberFolderArchive(
    const QString &key, const ViewerFolderArchiveSnapshot &snapshot)
{
    // An unavailable answer must not overwrite a good snapshot, which goes on hiding the archived
    // folders; it is stored just when the key has none yet.
    if (!snapshot.available) {
        m_unavailable.insert(key);
        if (!m_snapshots.contains(key)) {
            m_snapshots.insert(key, std::make_shared<const ViewerFolderArchiveSnapshot>(snapshot));
        }
        return;
    }
    m_snapshots.insert(key, std::make_shared<const ViewerFolderArchiveSnapshot>(snapshot));
    m_unavailable.remove(key);
    // The library lists the account's own projects, so account and owner must be the same and the
    // team empty: for account a and project p the key has to be "a/a/p//".
    const std::optional<QString> account = accountId();
    if (!account
        || key != *account + u'/' + *account + u'/' + snapshot.projectId + QStringLiteral("//")) {
        return;
    }
    // The library's list belongs to the latest revision, so a snapshot of another revision is not
    // written into it.
    const std::optional<ViewerCloudProject> listed = listedProject(snapshot.projectId);
    if (listed && snapshot.revisionKey
        && *snapshot.revisionKey == listed->latestBackup.revisionKey) {
        // The cards see the change at once, without waiting for the next refresh.
        m_services.library->setArchivedFolderIds(snapshot.projectId, snapshot.archivedFolderIds());
    }
}

void FolderArchiveController::setFolderArchived(const KorvaneFolder &folder, bool archived)
{
    changeFolderArchive(folder, archived);
}

QFuture<void> FolderArchiveController::changeFolderArchive(
    const KorvaneFolder &folder, bool archived)
{
    const PagePackage package = m_page.tabs().view().package;
    // One change at a time; the project root cannot be archived, and a folder handed over from
    // another project is ignored.
    if (m_changing || folder.isProjectRoot || !package || folder.projectId != package->project.id) {
        return finishedAtOnce();
    }
    const bool inPackage = std::any_of(package->folders.cbegin(), package->folders.cend(),
        [&folder](const KorvaneFolder &item) { return item.id == folder.id; });
    if (!inPackage || !m_services.workspace->canStartStructureEdit(kFolderArchiveLabel)
        || !folderArchiveAvailable()) {
        return finishedAtOnce();
    }
    // Both can be dereferenced: folderArchiveAvailable just needed a key, and a key needs an
    // account.
    const QString key = *folderArchiveKey();
    const QString account = *accountId();
    const quint64 generation = accountGeneration();
    m_changeCounters[key] += 1; // a load of this key under way now drops its result
    m_changing = true;
    stateChanged();
    const auto sameAccount = [this, account, generation] {
        return isActive() && accountId() == account && accountGeneration() == generation;
    };
    SharedPromise<void> handled;
    whenFinished(this,
        m_services.cloud->setArchived(
            archived, package->sha256, folder.id, account, package->project.id),
        [this, key, archived, generation, sameAccount, handled](
            QFuture<ViewerFolderArchiveSnapshot> finished) {
            try {
                const ViewerFolderArchiveSnapshot snapshot = finished.result();
                // With another tab's key open by now the answer is neither stored nor reported.
                if (sameAccount() && folderArchiveKey() == key) {
                    rememberFolderArchive(key, snapshot);
                    leaveArchivedFolderSelection();
                    m_page.status().setStatus(archived
                            ? QStringLiteral("Mapa je arhivirana. Obnoviš jo lahko v »Arhiv map«.")
                            : QStringLiteral(
                                "Mapa je obnovljena s podmapami, fotografijami in meritvami."),
                        false);
                }
            } catch (...) {
                if (isActive() && folderArchiveKey() == key && accountGeneration() == generation) {
                    m_page.status().setStatus(
                        QStringLiteral("Arhiva mape ni bilo mogoče spremeniti: ")
                            + viewerErrorMessage(std::current_exception()),
                        true);
                }
            }
            // m_changing is left alone here: clearAccountState resets it, and a change begun since
            // then may have set it again.
            if (!isActive() || accountGeneration() != generation) {
                handled.resolve();
                return;
            }
            // Cleared before refreshFolderArchives, which would otherwise return without loading.
            // The returned future ends with that load, not with the change.
            m_changing = false;
            stateChanged();
            whenFinished(
                this, refreshFolderArchives(), [handled](QFuture<void>) { handled.resolve(); });
        });
    return handled.future();
}

void FolderArchiveController::showFolderArchive()
{
    openFolderArchive();
}

QFuture<void> FolderArchiveController::openFolderArchive()
{
    SharedPromise<void> shown;
    // Taken before the wait, so the dialog does not open over a tab that was switched to
    // meanwhile.
    const std::optional<QString> key = folderArchiveKey();
    whenFinished(this, refreshFolderArchives(), [this, key, shown](QFuture<void>) {
        const std::optional<ViewerFolderArchiveSnapshot> snapshot = folderArchiveSnapshot();
        const PagePackage package = m_page.tabs().view().package;
        if (!isActive() || !key || folderArchiveKey() != key || !snapshot || !snapshot->available
            || !package) {
            shown.resolve();
            return;
        }
        // After a failed load the remembered snapshot can still be shown, but then without
        // restoring.
        const bool canRestore =
            m_services.workspace->canMutateCloudProject() && folderArchiveAvailable();
        QPointer<FolderArchiveController> self(this);
        showViewerFolderArchive(&m_page,
            viewerArchivedFolders(*package, snapshot->archivedFolderIds()), canRestore,
            [self, key, projectId = package->project.id](const KorvaneFolder &folder) {
                // The dialog may outlive the controller or the tab's key, so a restore is checked
                // again when it is asked for. The project id is compared instead of the package,
                // since the same project may be open as a newer package by then.
                if (!self || !self->isActive() || self->folderArchiveKey() != key) {
                    return;
                }
                const PagePackage open = self->m_page.tabs().view().package;
                if (open && open->project.id == projectId) {
                    self->changeFolderArchive(folder, false);
                }
            });
        shown.resolve();
    });
    return shown.future();
}

void FolderArchiveController::showPhotoArchive(const QList<ViewerCapture> &captures)
{
    const PagePackage package = m_page.tabs().view().package;
    const std::optional<ViewerCloudProject> project = currentCloudProject();
    const std::optional<QString> account = accountId();
    // Works for a listed own project; a team tab gives no currentCloudProject and ends here.
    if (!package || !project || !account || !m_services.cloud->isAvailable()) {
        return;
    }
    const PageHome *home = PageHome::of(m_page);
    const ViewerProjectSort sort = viewerProjectSortFromName(
        home ? std::optional<QString>(home->sections().unorganizedSort()) : std::nullopt);
    QPointer<FolderArchiveController> self(this);
    ArchiveDialogBody *body = openCloudPhotoArchiveDialog(&m_page, captures, sort,
        [self, project = *project, package, account = *account](const ViewerCapture &capture) {
            if (self) {
                self->openChosenPhoto(project, capture, package, account);
            }
        });
    // Remembered so that clearAccountState can tell the open dialog that the account changed.
    m_accountBoundDialogs.append(body);
}

void FolderArchiveController::openChosenPhoto(const ViewerCloudProject &project,
    const ViewerCapture &capture, const std::shared_ptr<const ViewerProjectPackage> &package,
    const QString &account)
{
    // Here the very same package object is required, so a choice made after the package was
    // replaced is ignored even in the same project.
    if (!isActive() || m_page.tabs().view().package != package || accountId() != account) {
        return;
    }
    const std::optional<QString> &folderId = capture.capture.folderId;
    // A capture in a hidden folder opens in a dialog of its own, and the workspace stays as it is.
    if (folderId && hiddenFolderIds().contains(*folderId)) {
        openArchivedFolderCapture(project, capture);
        return;
    }
    m_services.workspace->openCapture(capture);
}

QFuture<void> FolderArchiveController::openArchivedFolderCapture(
    const ViewerCloudProject &project, const ViewerCapture &capture)
{
    const std::optional<QString> account = accountId();
    if (!account || !m_services.cloud->isAvailable()) {
        return finishedAtOnce();
    }
    // The project must still be listed as it was, for the same account, when the photo shows.
    const auto stillCurrent = [this, project, account] {
        const std::optional<ViewerCloudProject> listed = listedProject(project.projectId);
        return isActive() && accountId() == account && listed
            && listed->latestBackup.id == project.latestBackup.id;
    };
    // Copied for the pool, where the read and the check run without touching the controller. If
    // ensure fails, that step is skipped and its exception reaches the catch below like a failed
    // read.
    const QString path = capture.sourcePath;
    const KorvaneCapture record = capture.capture;
    // The store finishes `ensure` on this thread, where `then` is safe.
    QFuture<QByteArray> checked =
        ViewerSourceStore::ensure(path).then(backgroundPool(), [path, record] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw FileException(
                    FileFailure::readFailed, QStringLiteral("The photo could not be read."));
            }
            const QByteArray bytes = file.readAll();
            validateSourceImage(record, bytes);
            return bytes;
        });
    SharedPromise<void> shown;
    whenFinished(this, checked, [this, capture, stillCurrent, shown](QFuture<QByteArray> read) {
        try {
            const QByteArray bytes = read.result();
            if (stillCurrent()) {
                m_accountBoundDialogs.append(
                    openArchivedFolderCaptureDialog(&m_page, capture, bytes));
            }
        } catch (...) {
            if (stillCurrent()) {
                m_page.messageBar()->showMessage(
                    ViewerMessage{ QStringLiteral("viewer-archived-capture-error"),
                        viewerErrorMessage(std::current_exception()) });
            }
        }
        shown.resolve();
    });
    return shown.future();
}

// Forgets the account's snapshots, counters and projection. Keys in m_loading are left for their
// loads to remove, and loadStillCounts drops the answers once the account generation has moved on.
void FolderArchiveController::clearAccountState()
{
    m_snapshots.clear();
    m_changeCounters.clear();
    m_unavailable.clear();
    m_changing = false;
    m_projection.reset();
    for (const QPointer<ArchiveDialogBody> &body : std::as_const(m_accountBoundDialogs)) {
        // A dialog deleted since it was opened is null here and passed over.
        if (body) {
            body->showAccountChanged();
        }
    }
    m_accountBoundDialogs.clear();
}

// Called once the new maps and flags are in place, so that the workspace and, where the page has
// one, the home part refresh after the change and not before it.
void FolderArchiveController::stateChanged()
{
    m_page.workspace().refreshView();
    if (PageHome *home = PageHome::of(m_page)) {
        home->notifyChanged();
    }
}

} // namespace korvane
