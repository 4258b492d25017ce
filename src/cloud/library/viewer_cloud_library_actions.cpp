/*
 * Carries out the signed-in owner's changes to projects and photos, and pages through a project's
 * revisions. An action checks the account first and returns an already failed future if that check
 * throws or does not match; later steps run in callbacks that settle a shared promise. Where a
 * reply is handled here, a load scope ties it to the account, is checked before the result is
 * used, and is disposed at the end. A lifecycle change also makes the loader forget its verified
 * catalog and merges the acknowledged row into the cache. The callbacks capture `this`, so the
 * object must still exist when they run.
 */
#include "cloud/library/viewer_cloud_library_actions.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "base/text.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_lifecycle_cache.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_conflicts.h"

#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

using Scope = std::shared_ptr<ViewerCloudLibraryLoadScope>;

// Created earlier, or at the same instant with a lower id.
bool comesAfter(const ViewerCloudBackup &backup, const ViewerCloudHistoryCursor &cursor)
{
    const qint64 at = backup.createdAt.microsecondsSinceEpoch;
    const qint64 before = cursor.createdAt.microsecondsSinceEpoch;
    // With a cursor at time 1000 and id "m", a revision at 999 follows, and so does one at 1000
    // with id "k". The cursor's own revision does not, so it cannot open the next page again.
    return at < before || (at == before && backup.id < cursor.id);
}

} // namespace

ViewerCloudLibraryActions::ViewerCloudLibraryActions(SupabaseViewerCloudTransport &transport,
    ViewerCloudLibraryLoader &loader, std::function<QString()> cacheRoot)
    : m_transport(transport)
    , m_loader(loader)
    , m_cacheRoot(std::move(cacheRoot))
{
}

QFuture<ViewerProjectLifecycle> ViewerCloudLibraryActions::trashProject(
    const ViewerProjectLifecycle &row)
{
    return mutateLifecycle(QStringLiteral("trash"), row);
}

QFuture<ViewerProjectLifecycle> ViewerCloudLibraryActions::restoreProject(
    const ViewerProjectLifecycle &row)
{
    return mutateLifecycle(QStringLiteral("restore"), row);
}

// Sends one lifecycle change with the revision key and generation the caller last saw, and
// succeeds only if the reply shows the requested state. The result is the row as the backend
// acknowledged it, not the one passed in.
QFuture<ViewerProjectLifecycle> ViewerCloudLibraryActions::mutateLifecycle(
    const QString &action, const ViewerProjectLifecycle &row, std::optional<bool> archived)
{
    ViewerCloudAccount account;
    // Exceptions are turned into a failed future, so callers have one way to receive errors.
    try {
        account = requireSignedInAccount(m_transport);
        if (row.ownerId != account.id) {
            throw FormatException(
                QStringLiteral("Project lifecycle owner or contract is unavailable."));
        }
    } catch (...) {
        return failedFuture<ViewerProjectLifecycle>(std::current_exception());
    }
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(row.projectId);
    parameters["p_expected_revision_key"] = jsonString(row.revisionKey);
    parameters["p_expected_generation"] = row.lifecycleGeneration;
    // Trash and restore give no value, and the parameter is then left out rather than sent as
    // false.
    if (archived) {
        parameters["p_archived"] = *archived;
    }
    SharedPromise<ViewerProjectLifecycle> promise;
    // Read before the request is sent, so the later merge uses the folder that applied when the
    // action began.
    const QString root = m_cacheRoot();
    whenFinished(&m_transport, m_transport.mutateProjectLifecycle(action, parameters),
        [this, promise, scope, account, action, row, archived, root](QFuture<Json> done) {
            ViewerProjectLifecycle acknowledged;
            try {
                // result() rethrows a failure of the request, which the catch below passes on to
                // the promise.
                const Json reply = done.result();
                scope->requireCurrent();
                if (!reply.is_object()) {
                    throw FormatException(
                        QStringLiteral("Project lifecycle acknowledgement is missing."));
                }
                acknowledged = ViewerProjectLifecycle::decode(reply, account.id);
                // The generation must have grown: for a row at 4, a reply with 4 is refused and
                // one with 5 is accepted. The trashed state must be true for "trash" and false for
                // any other action, including "archive_set".
                if (acknowledged.projectId != row.projectId
                    || acknowledged.lifecycleGeneration <= row.lifecycleGeneration
                    || acknowledged.isTrashed() != (action == u"trash")
                    || (archived && acknowledged.archived != *archived)) {
                    throw FormatException(
                        QStringLiteral("Project lifecycle acknowledgement does not match."));
                }
                // Called only once the acknowledgement has passed its checks, and before the cache
                // merge, so a refused reply leaves the loader's catalog alone.
                m_loader.forgetVerifiedCatalog();
            } catch (...) {
                // The merge callback disposes the scope on the normal path; this early return
                // never reaches it, so the scope is disposed here.
                scope->dispose();
                promise.fail(std::current_exception());
                return;
            }
            // The backend has accepted the change: a cache that cannot take it now does not
            // make it a failure, the next load merges the backend's rows anyway.
            whenFinished(&m_transport,
                mergeLifecycleCache(root, account.id, scope, { acknowledged }),
                [promise, scope, acknowledged](QFuture<QList<ViewerProjectLifecycle>> merged) {
                    try {
                        // The merge has already finished, so this does not block; it only brings
                        // out a stored exception, which is dropped.
                        merged.waitForFinished();
                    } catch (...) {
                    }
                    try {
                        // The scope may have lapsed while the cache was being merged. The promise
                        // then fails although the backend has taken the change.
                        scope->requireCurrent();
                        promise.resolve(acknowledged);
                    } catch (...) {
                        promise.fail(std::current_exception());
                    }
                    scope->dispose();
                });
        });
    return promise.future();
}

void ViewerCloudLibraryActions::validateArchiveIdentifier(const QString &text, int maximum)
{
    // Tabs and line breaks count as control characters and are refused even inside otherwise valid
    // text. The length is in UTF-16 units, so a character outside the basic plane counts as two.
    const bool control =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0x1f; });
    if (isBlank(text) || text.size() > maximum || control) {
        throw FormatException(QStringLiteral("Cloud archive identifier is invalid."));
    }
}

QFuture<void> ViewerCloudLibraryActions::setArchiveItem(
    bool archived, const QString &itemId, const QString &projectId, const QString &itemType)
{
    try {
        requireSignedInAccount(m_transport);
        // The identifiers are checked before anything is sent. For a project entry both ids are
        // the same, so the lower limit of 100 decides there, while a photo id may have up to 160.
        validateArchiveIdentifier(projectId, 100);
        validateArchiveIdentifier(itemId, 160);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return m_transport.setArchiveRow(itemId, projectId, itemType, archived);
}

QFuture<void> ViewerCloudLibraryActions::setPhotoArchived(
    const QString &projectId, const QString &photoId, bool archived)
{
    return setArchiveItem(archived, photoId, projectId, QStringLiteral("photo"));
}

// Archives or restores a project in one of two ways. If the backend returns lifecycle rows, the
// change goes through mutateLifecycle; if it returns none, a plain archive row is written.
QFuture<void> ViewerCloudLibraryActions::setProjectArchived(
    const ViewerCloudProject &project, bool archived)
{
    ViewerCloudAccount account;
    try {
        account = requireSignedInAccount(m_transport);
        // The project may come from a library loaded for another account, so its owner is compared
        // before any request.
        if (project.latestBackup.userId != account.id) {
            throw FormatException(
                QStringLiteral("Izbrani projekt ne pripada prijavljenemu računu."));
        }
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
    SharedPromise<void> promise;
    whenFinished(&m_transport, m_transport.loadProjectLifecycleRows(),
        [this, promise, scope, account, project, archived](QFuture<std::optional<Json>> done) {
            std::optional<Json> snapshot;
            std::optional<ViewerProjectLifecycle> row;
            try {
                snapshot = done.result();
                scope->requireCurrent();
                if (snapshot) {
                    for (const ViewerProjectLifecycle &candidate :
                        decodeViewerLifecycle(*snapshot, account.id)) {
                        if (candidate.projectId == project.projectId) {
                            row = candidate;
                        }
                    }
                    // The project must be in the snapshot, at the revision the caller is looking
                    // at, and not trashed; otherwise the call ends as a conflict. This also
                    // guarantees that `row` is set wherever it is dereferenced below.
                    if (!row || row->revisionKey != project.latestBackup.revisionKey
                        || row->isTrashed()) {
                        throw ViewerCloudHeadConflictException();
                    }
                }
            } catch (...) {
                scope->dispose();
                promise.fail(std::current_exception());
                return;
            }
            // This scope covered only the snapshot. mutateLifecycle opens its own for the change
            // that follows.
            scope->dispose();
            // mutateLifecycle finishes on this thread (its steps run here): then is safe.
            QFuture<void> change = snapshot
                ? mutateLifecycle(QStringLiteral("archive_set"), *row, archived)
                      .then([](ViewerProjectLifecycle) {})
                : setArchiveItem(
                    archived, project.projectId, project.projectId, QStringLiteral("project"));
            // An exception in the lifecycle change passes through then() unchanged, so both ways
            // report their failure here alike.
            whenFinished(&m_transport, change, [promise](QFuture<void> finished) {
                try {
                    finished.waitForFinished();
                    promise.resolve();
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
        });
    return promise.future();
}

ViewerCloudHistoryPage checkHistoryPage(const QList<ViewerCloudBackup> &backups,
    const QString &projectId, const std::optional<ViewerCloudHistoryCursor> &cursor)
{
    // Starting from the cursor puts the first revision under the same order check as the rest.
    // Without a cursor the first one has nothing to follow.
    std::optional<ViewerCloudHistoryCursor> previous = cursor;
    QSet<QString> ids;
    for (const ViewerCloudBackup &backup : backups) {
        // The order check alone would let an id return with an earlier creation time, so the ids
        // are tracked as well.
        if (backup.projectId != projectId || ids.contains(backup.id)
            || (previous && !comesAfter(backup, *previous))) {
            throw FormatException(QStringLiteral("History identity or cursor is inconsistent."));
        }
        ids.insert(backup.id);
        previous = ViewerCloudHistoryCursor{ backup.createdAt, backup.id };
    }
    ViewerCloudHistoryPage page;
    page.backups = backups;
    // A full page counts as having more: 50 revisions give true, 49 give false. If the history
    // ends exactly at 50, the next request returns an empty page.
    page.hasMore = backups.size() == ViewerCloudHistoryPage::kPageSize;
    if (!backups.isEmpty()) {
        page.nextCursor = ViewerCloudHistoryCursor{ backups.last().createdAt, backups.last().id };
    }
    return page;
}

QFuture<ViewerCloudHistoryPage> ViewerCloudLibraryActions::loadProjectHistory(
    const ViewerCloudProject &project, const std::optional<ViewerCloudHistoryCursor> &cursor)
{
    // A closed transport is treated like a missing sign-in, without asking it for the account.
    const std::optional<ViewerCloudAccount> account =
        m_transport.isClosed() ? std::nullopt : m_transport.account();
    if (!account || project.latestBackup.userId != account->id) {
        return failedFuture<ViewerCloudHistoryPage>(
            ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired));
    }
    const Scope scope = ViewerCloudLibraryLoadScope::open(m_transport, account->id);
    // Paired with releaseScope at the end of the callback.
    m_loader.holdScope(scope);
    // Time and id come from the same cursor and are both absent for the first page. Both are
    // needed, because revisions can share a creation time.
    const std::optional<QString> beforeAt =
        cursor ? std::optional(formatIso8601Utc(cursor->createdAt)) : std::nullopt;
    const std::optional<QString> beforeId = cursor ? std::optional(cursor->id) : std::nullopt;
    SharedPromise<ViewerCloudHistoryPage> promise;
    whenFinished(&m_transport,
        m_transport.loadProjectHistoryRows(beforeAt, beforeId, project.projectId),
        [this, promise, scope, account, project, cursor](QFuture<std::optional<QList<Json>>> done) {
            try {
                std::optional<QList<Json>> rows = done.result();
                scope->requireCurrent();
                if (!rows) {
                    // No rows at all, as opposed to an empty list, means the page has to come from
                    // the revisions already known to the project.
                    if (m_loader.hasCurrentVerifiedCatalog()) {
                        // In catalog mode the library knows only each current revision.
                        throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
                    }
                    QList<ViewerCloudBackup> known = project.backups;
                    // Newest first, with the higher id first at equal times. This is the order
                    // comesAfter expects; any other would be refused by checkHistoryPage.
                    std::sort(known.begin(), known.end(), [](const auto &a, const auto &b) {
                        const qint64 left = a.createdAt.microsecondsSinceEpoch;
                        const qint64 right = b.createdAt.microsecondsSinceEpoch;
                        return left != right ? left > right : a.id > b.id;
                    });
                    rows.emplace();
                    for (const ViewerCloudBackup &backup : known) {
                        // Skips up to the cursor and then takes at most one page. Of 120 known
                        // revisions the first call takes 1 to 50, and the call with the cursor of
                        // number 50 takes 51 to 100.
                        if ((!cursor || comesAfter(backup, *cursor))
                            && rows->size() < ViewerCloudHistoryPage::kPageSize) {
                            // Turned back into rows so that known revisions pass through the same
                            // decoding and page check as fetched ones.
                            rows->append(backup.toCacheJson());
                        }
                    }
                }
                // decodeBackups would accept up to 2000 rows, so the smaller page limit is
                // enforced here; 51 rows are an error and are not cut to 50.
                if (rows->size() > ViewerCloudHistoryPage::kPageSize) {
                    throw FormatException(QStringLiteral("History exceeds its page size."));
                }
                const ViewerCloudHistoryPage page =
                    checkHistoryPage(decodeBackups(*rows, account->id), project.projectId, cursor);
                scope->requireCurrent();
                promise.resolve(page);
            } catch (...) {
                promise.fail(std::current_exception());
            }
            // Reached after success and failure alike, because the catch above lets nothing
            // escape.
            m_loader.releaseScope(scope);
            scope->dispose();
        });
    return promise.future();
}

} // namespace korvane
