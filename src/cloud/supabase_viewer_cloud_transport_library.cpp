// The owner's library calls of the transport: the sync catalog, the three tables, the
// best-effort preview and card-image lists, the lifecycle, archive items and history.
#include "base/when_finished.h"
#include "cloud/supabase_viewer_cloud_transport.h"

#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "model/json_type_error.h"

namespace korvane {

namespace {

// Only PostgREST's PGRST202 and PostgreSQL's 42883, the codes for an unknown function, count as
// missing. A failure of another type or code gives false, so a lost connection is not taken for a
// feature the server lacks.
bool isMissingProcedure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendDatabaseFailure &database) {
        return database.code() == u"PGRST202" || database.code() == u"42883";
    } catch (...) {
        return false;
    }
}

// All or nothing: one row that is not an object fails the whole list, while an empty array is a
// valid, empty list. The caller's text is used only when the reply is not an array.
QList<Json> objectRows(const Json &reply, const QString &invalidText)
{
    if (!reply.is_array()) {
        throw FormatException(invalidText);
    }
    QList<Json> rows;
    rows.reserve(qsizetype(reply.size()));
    for (const Json &row : reply) {
        if (!row.is_object()) {
            throw JsonTypeError(QStringLiteral("A cloud row is not an object."));
        }
        rows.append(row);
    }
    return rows;
}

// Resolves `promise` with none when the procedure is missing (after `onMissing`), else fails.
template <typename T>
void failOrMissing(SharedPromise<std::optional<T>> &promise, const std::exception_ptr &failure,
    const std::function<void()> &onMissing)
{
    if (isMissingProcedure(failure)) {
        onMissing();
        promise.resolve(std::nullopt);
    } else {
        promise.fail(failure);
    }
}

} // namespace

// Notes the user's id before the call and compares it when the reply comes, so that one account's
// data is not handed on after a switch to another. A missing sign-in comes back as a failed
// future, not as a throw.
QFuture<Json> SupabaseViewerCloudTransport::userRpc(
    const QString &name, const Json &parameters, std::chrono::milliseconds timeout)
{
    QString userId;
    QString token;
    try {
        userId = requireUser().id;
        token = *currentAccessToken();
    } catch (...) {
        return failedFuture<Json>(std::current_exception());
    }
    SharedPromise<Json> promise;
    whenFinished(this, m_client->rpc(name, parameters, token, timeout),
        [this, promise, userId](QFuture<Json> done) mutable {
            // Checked before the result is touched: after a close, sign-out or account change even
            // a failed call ends as signInRequired, and its own error is dropped.
            const std::optional<ViewerCloudAccount> now = account();
            if (m_closed || !now || now->id != userId) {
                promise.fail(ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired));
                return;
            }
            try {
                promise.resolve(done.result());
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

// An empty optional means that the server has no such procedure, which differs from a reply that
// holds JSON null. While catalogAvailable is false the answer comes without a request, but the
// sign-in check still runs first.
QFuture<std::optional<Json>> SupabaseViewerCloudTransport::loadCurrentCatalog(
    std::optional<qint64> knownGeneration)
{
    try {
        requireUser();
    } catch (...) {
        return failedFuture<std::optional<Json>>(std::current_exception());
    }
    if (!catalogAvailable) {
        return QtFuture::makeReadyFuture(std::optional<Json>());
    }
    Json parameters = Json::object();
    // The key is sent as null when the caller knows no generation, so the procedure is called with
    // the same argument name either way.
    parameters["p_known_generation"] = knownGeneration ? Json(*knownGeneration) : Json(nullptr);
    SharedPromise<std::optional<Json>> promise;
    whenFinished(this,
        userRpc(QStringLiteral("korvane_sync_catalog_v1"), parameters, kCatalogTimeout),
        [this, promise](QFuture<Json> done) mutable {
            try {
                promise.resolve(std::optional<Json>(done.result()));
            } catch (...) {
                // Only a missing procedure clears the flag. Other failures reach the caller and
                // leave it set, so the next call asks the server again.
                failOrMissing(
                    promise, std::current_exception(), [this] { catalogAvailable = false; });
            }
        });
    return promise.future();
}

QFuture<QList<Json>> SupabaseViewerCloudTransport::listTableRows(
    const QString &table, const QString &order, int pageRows)
{
    return listTableRows(TableRead{ table, {}, order, pageRows, 0 });
}

// Reads by offset until a page is shorter than pageRows. With pageRows 100 and 250 rows the
// offsets are 0, 100 and 200, and the third page of 50 ends the read; with exactly 200 rows a
// third, empty page is needed to see the end.
QFuture<QList<Json>> SupabaseViewerCloudTransport::listTableRows(const TableRead &read)
{
    const QString &table = read.table;
    const QString &order = read.order;
    const int pageRows = read.pageRows;
    const qsizetype maxRows = read.maxRows;
    // Copied, as the reader below outlives this call and the caller's TableRead may be gone by the
    // second page.
    const QList<QPair<QString, QString>> filters = read.equalTo;
    QString userId;
    try {
        userId = requireUser().id;
    } catch (...) {
        return failedFuture<QList<Json>>(std::current_exception());
    }
    // Pages are read one after another and joined; the first short page ends the read.
    struct Paging
    {
        QList<Json> rows;
        qsizetype offset = 0;
    };
    // Shared by the reader and the reply handler of each page, so that they all add to one list
    // and one offset.
    auto paging = std::make_shared<Paging>();
    SharedPromise<QList<Json>> promise;
    // The reader has to call itself for the next page, so it sits behind a shared pointer and
    // captures that pointer weakly. A strong capture would make the function own itself and never
    // be freed.
    auto readPage = std::make_shared<std::function<void()>>();
    const bool onePage = read.onePage;
    *readPage = [this, table, order, pageRows, maxRows, onePage, filters, columns = read.columns,
                    userId, paging, promise, weak = std::weak_ptr(readPage)]() mutable {
        QUrlQuery query;
        query.addQueryItem(
            QStringLiteral("select"), columns.isEmpty() ? QStringLiteral("*") : columns);
        for (const auto &[column, value] : filters) {
            query.addQueryItem(column, QStringLiteral("eq.") + value);
        }
        query.addQueryItem(QStringLiteral("order"), order);
        // With pageRows 0 neither offset nor limit is sent, and the single reply is taken as the
        // complete result.
        if (pageRows > 0) {
            query.addQueryItem(QStringLiteral("offset"), QString::number(paging->offset));
            query.addQueryItem(QStringLiteral("limit"), QString::number(pageRows));
        }
        // Token and account are read again for each page: the token may have been renewed since
        // the last one, and a changed account must end the read instead of mixing two users' rows.
        const std::optional<QString> token = currentAccessToken();
        const std::optional<ViewerCloudAccount> now = account();
        if (m_closed || !token || !now || now->id != userId) {
            promise.fail(ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired));
            return;
        }
        whenFinished(this, m_client->selectRows(table, query, *token, kLibraryCallTimeout),
            [paging, promise, pageRows, maxRows, onePage, weak](QFuture<Json> done) mutable {
                try {
                    const QList<Json> page = objectRows(
                        done.result(), QStringLiteral("Korvane Cloud table answer is invalid."));
                    paging->rows.append(page);
                    paging->offset += page.size();
                    // A server that keeps sending full pages must not grow the read for good.
                    if (maxRows > 0 && paging->rows.size() > maxRows) {
                        // Drops the rows read so far and fails the read, so a cut list is not
                        // mistaken for a full one. Exactly maxRows rows still pass, and a maxRows
                        // of 0 sets no cap.
                        throw FormatException(QStringLiteral("Cloud backup catalog is too large."));
                    }
                    const auto next = weak.lock();
                    // onePage is needed for reads with a limit of 1: one row found is already a
                    // full page and would otherwise cause a second request.
                    if (pageRows > 0 && !onePage && page.size() == pageRows && next) {
                        (*next)();
                        // The promise stays open here; the handler of a later page settles it.
                        return;
                    }
                    promise.resolve(paging->rows);
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
    };
    (*readPage)();
    // The reader lives as long as the read: the watch keeps it, and lets go of it at the end.
    return continueOn(this, promise.future(),
        [readPage](QFuture<QList<Json>> done) { return finishedResult(done); });
}

// Has a row cap besides its page size, so a list longer than kMaxBackupRows fails instead of
// coming back cut.
QFuture<QList<Json>> SupabaseViewerCloudTransport::listBackupRows()
{
    return listTableRows(TableRead{ QStringLiteral("korvane_project_backups"), {},
        QStringLiteral("created_at.desc.nullslast"), kBackupPageRows, kMaxBackupRows });
}

// Paged like the backups, but without a row cap, since this overload passes 0 for maxRows.
QFuture<QList<Json>> SupabaseViewerCloudTransport::listArchiveRows()
{
    return listTableRows(QStringLiteral("korvane_cloud_archive_items"),
        QStringLiteral("archived_at.desc.nullslast"), kArchivePageRows);
}

// The 0 turns paging off, so the heads come in one request without offset or limit.
QFuture<QList<Json>> SupabaseViewerCloudTransport::listHeadRows()
{
    return listTableRows(
        QStringLiteral("korvane_project_heads"), QStringLiteral("updated_at.desc.nullslast"), 0);
}

// The future has three outcomes: the rows, an empty list when the procedure is missing, or no list
// after another failure. `supported` is written when the reply comes, not during this call, so it
// must point to something that lives until then.
QFuture<std::optional<QList<Json>>> SupabaseViewerCloudTransport::listRowsBestEffort(
    const QString &procedure, const QString &invalidText, bool *supported)
{
    SharedPromise<std::optional<QList<Json>>> promise;
    whenFinished(this, userRpc(procedure, Json::object(), kBestEffortListTimeout),
        [promise, supported, invalidText](QFuture<Json> done) mutable {
            try {
                const QList<Json> rows = objectRows(done.result(), invalidText);
                *supported = true;
                promise.resolve(std::optional(rows));
            } catch (...) {
                if (isMissingProcedure(std::current_exception())) {
                    *supported = false;
                    promise.resolve(std::optional(QList<Json>()));
                    return;
                }
                // Sign-in failures, timeouts and malformed lists all end here. `supported` keeps
                // its earlier value, as none of them tells whether the procedure exists.
                promise.resolve(std::nullopt);
            }
        });
    return promise.future();
}

// previewsSupported is only reported, not consulted here, so a procedure that was missing is asked
// for again on the next call.
QFuture<std::optional<QList<Json>>> SupabaseViewerCloudTransport::loadPreviewRowsBestEffort()
{
    return listRowsBestEffort(QStringLiteral("list_korvane_project_previews"),
        QStringLiteral("Korvane Cloud preview catalog is invalid."), &previewsSupported);
}

QFuture<std::optional<QList<Json>>>
SupabaseViewerCloudTransport::loadProjectCardImageRowsBestEffort()
{
    return listRowsBestEffort(QStringLiteral("list_korvane_project_card_images"),
        QStringLiteral("Korvane Cloud project card image catalog is invalid."),
        &cardImagesSupported);
}

// The flag has the opposite sense of catalogAvailable and is tested before any sign-in check. Once
// it is set, even a signed-out caller gets the empty optional instead of a failure.
QFuture<std::optional<Json>> SupabaseViewerCloudTransport::loadProjectLifecycleRows()
{
    if (lifecycleUnavailable) {
        return QtFuture::makeReadyFuture(std::optional<Json>());
    }
    SharedPromise<std::optional<Json>> promise;
    whenFinished(this,
        userRpc(QStringLiteral("korvane_project_lifecycle_snapshot"), Json::object(),
            kLibraryCallTimeout),
        [this, promise](QFuture<Json> done) mutable {
            try {
                promise.resolve(std::optional<Json>(done.result()));
            } catch (...) {
                failOrMissing(
                    promise, std::current_exception(), [this] { lifecycleUnavailable = true; });
            }
        });
    return promise.future();
}

// The action becomes part of the procedure name, so only the three listed words may pass; "trash"
// calls korvane_project_trash. Another word fails before anything is sent.
QFuture<Json> SupabaseViewerCloudTransport::mutateProjectLifecycle(
    const QString &action, const Json &parameters)
{
    if (action != u"trash" && action != u"restore" && action != u"archive_set") {
        return failedFuture<Json>(ArgumentFailure(ArgumentFailureKind::invalidValue,
            QStringLiteral("Unknown project lifecycle action: ") + action));
    }
    return userRpc(QStringLiteral("korvane_project_") + action, parameters, kLibraryCallTimeout);
}

// The content of the reply is dropped, so any reply without an error counts as success. On a
// failure the continuation is skipped and the error passes on to the returned future.
QFuture<void> SupabaseViewerCloudTransport::setArchiveRow(
    const QString &itemId, const QString &projectId, const QString &itemType, bool archived)
{
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(projectId);
    parameters["p_item_type"] = jsonString(itemType);
    parameters["p_item_id"] = jsonString(itemId);
    parameters["p_archived"] = archived;
    // The client answers on this thread, where then is safe.
    return userRpc(
        QStringLiteral("set_korvane_viewer_archive_item"), parameters, kLibraryCallTimeout)
        .then([](Json) {});
}

// The two cursor values mark where the page starts and are sent as null when absent. An empty
// optional means the server has no history procedure, while an empty list is a page without rows.
QFuture<std::optional<QList<Json>>> SupabaseViewerCloudTransport::loadProjectHistoryRows(
    const std::optional<QString> &beforeCreatedAt, const std::optional<QString> &beforeId,
    const QString &projectId)
{
    try {
        requireUser();
    } catch (...) {
        return failedFuture<std::optional<QList<Json>>>(std::current_exception());
    }
    if (!historyAvailable) {
        return QtFuture::makeReadyFuture(std::optional<QList<Json>>());
    }
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(projectId);
    parameters["p_before_created_at"] =
        beforeCreatedAt ? jsonString(*beforeCreatedAt) : Json(nullptr);
    parameters["p_before_id"] = beforeId ? jsonString(*beforeId) : Json(nullptr);
    parameters["p_limit"] = 50;
    SharedPromise<std::optional<QList<Json>>> promise;
    whenFinished(this,
        userRpc(QStringLiteral("korvane_sync_history_v1"), parameters, kHistoryTimeout),
        [this, promise](QFuture<Json> done) mutable {
            try {
                promise.resolve(std::optional(
                    objectRows(done.result(), QStringLiteral("Invalid history page."))));
            } catch (...) {
                // A malformed page also lands here, but it fails the call and leaves
                // historyAvailable set, since only a missing procedure clears it.
                failOrMissing(
                    promise, std::current_exception(), [this] { historyAvailable = false; });
            }
        });
    return promise.future();
}

} // namespace korvane
