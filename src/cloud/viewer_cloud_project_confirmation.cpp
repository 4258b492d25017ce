// The confirmation of one project of the signed-in owner straight from the backend tables,
// for writers that must not trust the cached library.
#include "base/when_finished.h"
#include "cloud/viewer_cloud_service.h"

#include "base/service_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

namespace {

using ConfirmedProject = std::optional<ViewerCloudProject>;

// The dot names are refused on top of `isSafeCloudId`, because as a path segment they would mean a
// folder and not a project.
bool isConfirmableProjectId(const QString &id)
{
    return isSafeCloudId(id, 100) && id != QStringLiteral(".") && id != QStringLiteral("..");
}

// The revisions must all be the project's, and one of them the head's revision.
void requireHeadRevision(
    const QList<ViewerCloudBackup> &backups, const ViewerCloudProjectHead &head)
{
    // A revision of another project throws at once, even after the head was found. Id and revision
    // key must match on the same revision: a head b2/k2 is not found in b1/k2 and b2/k1. An empty
    // list throws too, so whoever gets past this check has at least one revision.
    bool headFound = false;
    for (const ViewerCloudBackup &backup : backups) {
        if (backup.projectId != head.projectId) {
            throw FormatException(QStringLiteral("Cloud project head revision is invalid."));
        }
        headFound =
            headFound || (backup.id == head.backupId && backup.revisionKey == head.revisionKey);
    }
    if (!headFound) {
        throw FormatException(QStringLiteral("Cloud project head revision is invalid."));
    }
}

bool isGoneInLifecycle(const QList<ViewerProjectLifecycle> &entries, const QString &projectId)
{
    // A project without a lifecycle entry is not gone; only an entry that is trashed or archived
    // makes it so.
    return std::any_of(entries.begin(), entries.end(), [&](const ViewerProjectLifecycle &entry) {
        return entry.projectId == projectId && (entry.isTrashed() || entry.archived);
    });
}

// What one confirmation has read so far.
struct ConfirmationReads
{
    // Shared by the steps of one confirmation and filled in order: the id at the start, then the
    // head, then the revisions, which are checked against that head. The last step builds the
    // project from all three.
    QString projectId;
    ViewerCloudProjectHead head;
    QList<ViewerCloudBackup> backups;
};

} // namespace

// Reads four things one after another, each started only when the one before was accepted: the
// head row, the revisions, the archive flag and the lifecycle list. The future gives no project
// when there is no head row or when the project is archived or trashed; rows that contradict each
// other are a failure, so a caller can tell "gone" from "could not be confirmed".
QFuture<std::optional<ViewerCloudProject>> ViewerCloudService::confirmProject(
    const QString &projectId)
{
    // Declared outside the try so that the catch can give the scope back when a step after its
    // opening throws.
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope;
    QString ownerId;
    try {
        if (isDisposed()) {
            throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
        }
        if (!isConfirmableProjectId(projectId)) {
            throw FormatException(QStringLiteral("Cloud project identity is invalid."));
        }
        ownerId = m_transport->requireUser().id;
        scope = ViewerCloudLibraryLoadScope::open(*m_transport, ownerId);
        m_library->holdScope(scope);
        scope->requireCurrent();
    } catch (...) {
        // Still null when the service was disposed, the id was refused or no user was signed in;
        // then there is nothing to release.
        if (scope) {
            scope->dispose();
            m_library->releaseScope(scope);
        }
        return failedFuture<ConfirmedProject>(std::current_exception());
    }

    SharedPromise<ConfirmedProject> promise;
    auto reads = std::make_shared<ConfirmationReads>();
    reads->projectId = projectId;
    // Every step hands its failure here; the scope goes with the operation's end.
    const auto fail = [promise](std::exception_ptr failure) { promise.fail(failure); };

    // The steps are defined last to first, because each captures a copy of the one it starts. They
    // run after this function has returned, so they hold the promise, scope and reads by value and
    // no local by reference.
    const auto buildProject = [this, promise, scope, reads, fail]() {
        whenFinished(this, m_library->loadProjectLifecycle(),
            [promise, scope, reads, fail](QFuture<QList<ViewerProjectLifecycle>> done) mutable {
                try {
                    const QList<ViewerProjectLifecycle> entries = done.result();
                    scope->requireCurrent();
                    if (isGoneInLifecycle(entries, reads->projectId)) {
                        promise.resolve(ConfirmedProject());
                        return;
                    }
                    // `requireHeadRevision` has let through only a non-empty list of this one
                    // project's revisions, which is what taking the first project relies on.
                    const QList<ViewerCloudProject> projects = ViewerCloudProject::fromBackups(
                        reads->backups, { { reads->projectId, reads->head } });
                    promise.resolve(ConfirmedProject(projects.first()));
                } catch (...) {
                    fail(std::current_exception());
                }
            });
    };
    const auto readArchive = [this, promise, scope, reads, fail, buildProject]() {
        whenFinished(this, m_transport->isProjectArchived(reads->projectId),
            [promise, scope, fail, buildProject](QFuture<bool> done) mutable {
                try {
                    const bool archived = done.result();
                    scope->requireCurrent();
                    // An archived project ends the chain here, without the lifecycle read.
                    if (archived) {
                        promise.resolve(ConfirmedProject());
                        return;
                    }
                    buildProject();
                } catch (...) {
                    fail(std::current_exception());
                }
            });
    };
    const auto readRevisions = [this, scope, reads, fail, readArchive]() {
        whenFinished(this, m_transport->listProjectBackupRows(reads->projectId),
            [scope, reads, fail, readArchive](QFuture<QList<Json>> done) mutable {
                try {
                    const QList<Json> rows = done.result();
                    scope->requireCurrent();
                    reads->backups = decodeBackups(rows, scope->userId());
                    // Checked before the remaining reads, so a head that points at no listed
                    // revision fails without further requests.
                    requireHeadRevision(reads->backups, reads->head);
                    readArchive();
                } catch (...) {
                    fail(std::current_exception());
                }
            });
    };
    whenFinished(this, m_transport->readProjectHeadRow(projectId),
        [promise, scope, reads, fail, readRevisions](QFuture<std::optional<Json>> done) mutable {
            try {
                // Taking the result rethrows a failed read into the catch below. The scope is
                // checked after it, as in every later step, because the account may have changed
                // during the wait and the answer must then not be used.
                const std::optional<Json> row = done.result();
                scope->requireCurrent();
                if (!row) {
                    promise.resolve(ConfirmedProject());
                    return;
                }
                reads->head = ViewerCloudProjectHead::fromJson(*row, scope->userId());
                // The later reads ask by the requested id, so a head of another project would be
                // combined with revisions that are not its own.
                if (reads->head.projectId != reads->projectId) {
                    throw FormatException(
                        QStringLiteral("Cloud project head identity is invalid."));
                }
                readRevisions();
            } catch (...) {
                fail(std::current_exception());
            }
        });
    // Success, an empty result and failure all pass through here, so the scope opened above is
    // disposed and released in each case before the caller sees the unchanged outcome.
    return continueOn(this, promise.future(), [this, scope](QFuture<ConfirmedProject> done) {
        scope->dispose();
        m_library->releaseScope(scope);
        return finishedResult(done);
    });
}

} // namespace korvane
