#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/library/viewer_project_lifecycle.h"

#include <QFuture>

#include <functional>
#include <optional>

namespace korvane {

class SupabaseViewerCloudTransport;
class ViewerCloudLibraryLoader;

// The creation time and id of the last revision of a history page seen.
struct ViewerCloudHistoryCursor
{
    Instant createdAt;
    QString id;

    bool operator==(const ViewerCloudHistoryCursor &) const = default;
};

struct ViewerCloudHistoryPage
{
    static constexpr int kPageSize = 50;

    QList<ViewerCloudBackup> backups; // newest first, then by id descending
    bool hasMore = false; // the page is full
    std::optional<ViewerCloudHistoryCursor> nextCursor; // none for an empty page
};

// The owner's actions on the library: the three lifecycle mutations, archiving photos and
// projects, and paging through a project's revisions. Each is bound to the account it started
// for; the caller reloads the library to see an archive change.
class ViewerCloudLibraryActions
{
public:
    ViewerCloudLibraryActions(SupabaseViewerCloudTransport &transport,
        ViewerCloudLibraryLoader &loader, std::function<QString()> cacheRoot);

    QFuture<ViewerProjectLifecycle> trashProject(const ViewerProjectLifecycle &row);
    QFuture<ViewerProjectLifecycle> restoreProject(const ViewerProjectLifecycle &row);
    QFuture<ViewerProjectLifecycle> mutateLifecycle(const QString &action,
        const ViewerProjectLifecycle &row, std::optional<bool> archived = std::nullopt);

    QFuture<void> setPhotoArchived(const QString &projectId, const QString &photoId, bool archived);
    QFuture<void> setProjectArchived(const ViewerCloudProject &project, bool archived);
    QFuture<ViewerCloudHistoryPage> loadProjectHistory(
        const ViewerCloudProject &project, const std::optional<ViewerCloudHistoryCursor> &cursor);

    // Not blank, within `maximum` characters, no control character U+0000 to U+001F; else
    // FormatException "Cloud archive identifier is invalid.".
    static void validateArchiveIdentifier(const QString &text, int maximum);

private:
    QFuture<void> setArchiveItem(
        bool archived, const QString &itemId, const QString &projectId, const QString &itemType);

    SupabaseViewerCloudTransport &m_transport;
    ViewerCloudLibraryLoader &m_loader;
    std::function<QString()> m_cacheRoot;
};

// Checks a history page: every revision of the project, ids unique, each strictly after the
// one before (after the cursor for the first); else "History identity or cursor is inconsistent.".
ViewerCloudHistoryPage checkHistoryPage(const QList<ViewerCloudBackup> &backups,
    const QString &projectId, const std::optional<ViewerCloudHistoryCursor> &cursor);

} // namespace korvane
