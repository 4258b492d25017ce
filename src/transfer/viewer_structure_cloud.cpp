/*
 * Answers what the structure edits of one tab may do in the cloud and publishes their packages. It
 * combines the signed-in account, the tab's open project and package, and the last loaded library.
 * Reads are answered from that library and may queue a new load when the account, project or
 * package has changed. Each load carries a generation number, so a result that a later load or an
 * account change has overtaken is dropped. A requested refresh also asks the tab to follow a newer
 * head before its future finishes.
 */
#include "transfer/viewer_structure_cloud.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud/viewer_cloud_gateway.h"

#include <QPromise>

namespace korvane {

namespace {

std::optional<ViewerCloudProject> structureCloudProjectIn(
    const QList<ViewerCloudProject> &projects, const QString &projectId)
{
    for (const ViewerCloudProject &project : projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

// The project as it stood when the open package was its head: the backend then takes the edit
// only while that revision is still the head. A package that is none of the project's
// revisions cannot be the head either.
ViewerCloudProject projectAtOpenRevision(ViewerCloudProject project, const QString &packageSha256)
{
    if (project.latestBackup.sha256 == packageSha256) {
        return project;
    }
    // With head C and open package B, the copy returned names B as latest, so the edit is offered
    // as the successor of B, not of C. The argument is a copy, so the loaded library keeps C.
    for (const ViewerCloudBackup &revision : project.backups) {
        if (revision.sha256 == packageSha256) {
            project.latestBackup = revision;
            return project;
        }
    }
    throw ViewerCloudHeadConflictException();
}

// The backend answered with the revision it committed; any other answer is no success.
void requirePublishedRevision(const ViewerCloudBackup &revision,
    const ViewerCloudRevisionArtifact &artifact, const QString &projectId)
{
    if (revision.projectId != projectId || revision.sha256 != artifact.sha256
        || revision.byteLength != artifact.byteLength) {
        throw FormatException(QStringLiteral("Nova Cloud revizija nima veljavne identitete."));
    }
}

} // namespace

ViewerStructureCloudTab::~ViewerStructureCloudTab() = default;
ViewerStructureCloudService::~ViewerStructureCloudService() = default;

ViewerStructureCloud::ViewerStructureCloud(std::unique_ptr<ViewerStructureCloudService> service,
    std::unique_ptr<ViewerStructureCloudTab> tab, ViewerStructureCloudActivity activity,
    QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_tab(std::move(tab))
    , m_activity(std::move(activity))
{
    connect(&m_service->gateway(), &ViewerCloudGateway::signInChanged, this,
        [this] { accountChanged(); });
}

ViewerStructureCloud::~ViewerStructureCloud()
{
    // Whoever waits on a refresh gets a finished future; an unfinished promise would otherwise
    // cancel it on destruction.
    for (const std::shared_ptr<QPromise<void>> &waiting : m_waiting) {
        waiting->finish();
    }
}

bool ViewerStructureCloud::hasCloudService() const
{
    return !m_service->gateway().isDisposed();
}

std::optional<QString> ViewerStructureCloud::signedInAccountId() const
{
    if (!hasCloudService()) {
        return std::nullopt;
    }
    const std::optional<ViewerCloudAccount> account = m_service->gateway().account();
    return account ? std::optional(account->id) : std::nullopt;
}

bool ViewerStructureCloud::canMutateCloudProject() const
{
    const std::optional<QString> accountId = signedInAccountId();
    // The account is known to be set at the last comparison, so a tab without an owner never
    // matches it.
    return accountId && m_tab->canMutateCloudProject() && m_tab->cloudOwnerId() == accountId;
}

std::optional<QString> ViewerStructureCloud::cloudProjectId() const
{
    return m_tab->cloudProjectId();
}

std::optional<QString> ViewerStructureCloud::cloudOwnerId() const
{
    return m_tab->cloudOwnerId();
}

std::optional<ViewerCloudProject> ViewerStructureCloud::openCloudProjectRecord() const
{
    // Although const, this read may queue a load. The answer below still comes from the library
    // already held.
    if (canMutateCloudProject()) {
        loadWhenUncovered();
    }
    const std::optional<QString> projectId = m_tab->cloudProjectId();
    // Lists loaded for another account count as none.
    if (!projectId || !m_library || m_libraryAccountId != signedInAccountId()) {
        return std::nullopt;
    }
    if (std::optional<ViewerCloudProject> active =
            structureCloudProjectIn(m_library->projects, *projectId)) {
        return active;
    }
    return structureCloudProjectIn(m_library->archivedProjects, *projectId);
}

bool ViewerStructureCloud::hasOpenCloudProjectRecord() const
{
    return openCloudProjectRecord().has_value();
}

bool ViewerStructureCloud::hasCurrentCloudHead() const
{
    const std::optional<ViewerCloudProject> record = openCloudProjectRecord();
    const std::optional<QString> packageSha256 = m_tab->packageSha256();
    return record && packageSha256 && record->latestBackup.sha256 == *packageSha256;
}

bool ViewerStructureCloud::hasCaptureMoveEditsForProject() const
{
    const std::optional<QString> projectId = m_tab->cloudProjectId();
    return projectId && m_activity.captureMoveEdits && m_activity.captureMoveEdits(*projectId);
}

bool ViewerStructureCloud::folderArchiveBusy() const
{
    return m_activity.folderArchiveBusy && m_activity.folderArchiveBusy();
}

bool ViewerStructureCloud::canMoveGridCaptures() const
{
    if (!canMutateCloudProject() || !hasCurrentCloudHead() || !m_libraryFresh
        || hasCaptureMoveEditsForProject()) {
        return false;
    }
    // The mutation check above already required a signed-in account, so the value used below
    // exists.
    const std::optional<QString> accountId = signedInAccountId();
    return !(m_activity.pendingCaptureMoves && m_activity.pendingCaptureMoves(*accountId));
}

QFuture<void> ViewerStructureCloud::publishPackage(
    const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId)
{
    // Failures found before sending, such as a head conflict, reach the caller through the future
    // like later ones.
    try {
        const std::optional<ViewerCloudProject> record = openCloudProjectRecord();
        const std::optional<QString> packageSha256 = m_tab->packageSha256();
        if (!canMutateCloudProject() || !record || record->projectId != cloudProjectId
            || !packageSha256) {
            throw StateFailure(QStringLiteral("Korvane Cloud ni na voljo."));
        }
        const ViewerCloudProject expected = projectAtOpenRevision(*record, *packageSha256);
        return m_service->publishPackage(artifact, expected)
            .then([artifact, cloudProjectId](const ViewerCloudBackup &revision) {
                requirePublishedRevision(revision, artifact, cloudProjectId);
            });
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> ViewerStructureCloud::refreshCloudProjects()
{
    return load(true);
}

QFuture<void> ViewerStructureCloud::load(bool followHead)
{
    const std::optional<QString> accountId = signedInAccountId();
    if (!accountId) {
        return QtFuture::makeReadyFuture();
    }
    // Recorded before the load rather than after it, so a failed load is not repeated by every
    // read; the next one starts with a refresh or a changed account, project or package.
    m_covered = coverageNow();
    const quint64 load = ++m_loadGeneration;
    m_loading = true;
    // Tracked in m_waiting so that the destructor can finish it if this object goes before the
    // load is done.
    auto waiting = std::make_shared<QPromise<void>>();
    waiting->start();
    m_waiting.push_back(waiting);
    QFuture<ViewerCloudLibrary> loaded;
    try {
        loaded = m_service->loadLibrary();
    } catch (...) {
        loaded = QtFuture::makeExceptionalFuture<ViewerCloudLibrary>(std::current_exception());
    }
    whenFinished(this, loaded,
        [this, load, followHead, account = *accountId, waiting](QFuture<ViewerCloudLibrary> done) {
            bool installed = false;
            try {
                // result() rethrows a failed load; an overtaken one gives false and leaves the
                // lists alone.
                installed = install(load, account, done.result());
            } catch (...) {
                loadFailed(load, account);
            }
            const std::optional<ViewerCloudProject> record = openCloudProjectRecord();
            // With the tab at revision A and a fresh head B, a refresh asks the tab to follow B.
            // Cached lists, a tab already at the head or a missing right to edit end the wait
            // here.
            if (!followHead || !installed || !m_libraryFresh || !record || hasCurrentCloudHead()
                || !canMutateCloudProject()) {
                finishWaiting(waiting);
                return;
            }
            QFuture<void> followed;
            try {
                followed = m_tab->followHead(*record);
            } catch (...) {
                finishWaiting(waiting);
                return;
            }
            // The result is not read, so a failed follow still finishes the wait. Unless coverage
            // is renewed, the tab's new package would count as uncovered and cause another load.
            whenFinished(this, followed, [this, waiting](QFuture<void>) {
                if (hasCurrentCloudHead()) {
                    m_covered = coverageNow(); // the tab moved on to the head this load brought
                }
                finishWaiting(waiting);
            });
        });
    return waiting->future();
}

ViewerStructureCloud::Coverage ViewerStructureCloud::coverageNow() const
{
    return { signedInAccountId(), m_tab->cloudProjectId(), m_tab->packageSha256() };
}

void ViewerStructureCloud::loadWhenUncovered() const
{
    if (m_loadQueued || m_loading || m_covered == coverageNow()) {
        return;
    }
    m_loadQueued = true;
    auto *self = const_cast<ViewerStructureCloud *>(this);
    // Queued so that a const read changes neither the lists nor the tab while its caller is still
    // running; with this object as context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->m_loadQueued = false;
            // Checked again because a refresh may have started or covered the new state since this
            // was queued.
            if (self->m_covered != self->coverageNow() && !self->m_loading) {
                self->load(false);
            }
        },
        Qt::QueuedConnection);
}

void ViewerStructureCloud::accountChanged()
{
    ++m_accountGeneration;
    ++m_loadGeneration; // a load in flight belongs to the old account
    // The old load returns early as overtaken and would never clear this flag, which would hold
    // back queued loads.
    m_loading = false;
    m_library.reset();
    m_libraryAccountId.reset();
    m_libraryFresh = false;
    // Makes the next read by a tab that may edit queue a load for the new account.
    m_covered.reset();
    m_tab->cloudStateChanged();
}

bool ViewerStructureCloud::install(
    quint64 load, const QString &accountId, const ViewerCloudLibrary &library)
{
    // A newer load or another account has taken over, and the flag and lists belong to it.
    if (load != m_loadGeneration || signedInAccountId() != accountId) {
        return false;
    }
    m_loading = false;
    const std::optional<ViewerCloudProject> before = openCloudProjectRecord();
    m_library = library;
    m_libraryAccountId = accountId;
    // Cached lists or lists with a load issue still answer reads, but canMoveGridCaptures()
    // refuses them.
    m_libraryFresh = !library.fromCache && !library.loadIssue;
    const std::optional<ViewerCloudProject> after = openCloudProjectRecord();
    // A head going from A to B counts, as does a record appearing or vanishing; A to A does not.
    if ((before ? std::optional(before->latestBackup) : std::nullopt)
        != (after ? std::optional(after->latestBackup) : std::nullopt)) {
        ++m_syncGeneration;
    }
    m_tab->cloudStateChanged();
    return true;
}

void ViewerStructureCloud::loadFailed(quint64 load, const QString &accountId)
{
    if (load != m_loadGeneration || signedInAccountId() != accountId) {
        return;
    }
    // The lists stay as they were, but they are no longer known to be the backend's.
    m_loading = false;
    // Closes canMoveGridCaptures() until a later load brings lists from the backend without an
    // issue.
    m_libraryFresh = false;
    m_tab->cloudStateChanged();
}

void ViewerStructureCloud::finishWaiting(const std::shared_ptr<QPromise<void>> &waiting)
{
    waiting->finish();
    // The caller's own shared pointer keeps the promise alive through the erase.
    std::erase(m_waiting, waiting);
}

} // namespace korvane
