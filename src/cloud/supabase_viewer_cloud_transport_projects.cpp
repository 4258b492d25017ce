// The transport's reads of one project of the signed-in owner, as the confirmation of a
// project needs them: its head, its revisions and its archive item.
#include "cloud/supabase_viewer_cloud_transport.h"

#include "cloud/cloud_future.h"

namespace korvane {

namespace {

// The owner's own rows of one project; the row checks keep the rest out anyway.
QList<QPair<QString, QString>> ownProjectRows(const QString &userId, const QString &projectId)
{
    return { { QStringLiteral("user_id"), userId }, { QStringLiteral("project_id"), projectId } };
}

} // namespace

QFuture<std::optional<Json>> SupabaseViewerCloudTransport::readProjectHeadRow(
    const QString &projectId)
{
    QString userId;
    try {
        userId = requireUser().id;
    } catch (...) {
        return failedFuture<std::optional<Json>>(std::current_exception());
    }
    TableRead read{ QStringLiteral("korvane_project_heads"), ownProjectRows(userId, projectId),
        QStringLiteral("project_id.asc"), 1, 0 };
    read.onePage = true;
    // listTableRows finishes on this thread (the client's replies): then is safe.
    return listTableRows(read).then([](const QList<Json> &rows) {
        return rows.isEmpty() ? std::optional<Json>() : std::optional<Json>(rows.first());
    });
}

QFuture<QList<Json>> SupabaseViewerCloudTransport::listProjectBackupRows(const QString &projectId)
{
    QString userId;
    try {
        userId = requireUser().id;
    } catch (...) {
        return failedFuture<QList<Json>>(std::current_exception());
    }
    return listTableRows(
        TableRead{ QStringLiteral("korvane_project_backups"), ownProjectRows(userId, projectId),
            QStringLiteral("created_at.desc,id.asc"), kBackupPageRows, kMaxBackupRows });
}

QFuture<bool> SupabaseViewerCloudTransport::isProjectArchived(const QString &projectId)
{
    QString userId;
    try {
        userId = requireUser().id;
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    QList<QPair<QString, QString>> filters = ownProjectRows(userId, projectId);
    filters.append({ QStringLiteral("item_type"), QStringLiteral("project") });
    filters.append({ QStringLiteral("item_id"), projectId });
    TableRead read{ QStringLiteral("korvane_cloud_archive_items"), filters,
        QStringLiteral("item_id.asc"), 1, 0 };
    read.columns = QStringLiteral("item_id");
    read.onePage = true;
    // listTableRows finishes on this thread (the client's replies): then is safe.
    return listTableRows(read).then([](const QList<Json> &rows) { return !rows.isEmpty(); });
}

} // namespace korvane
