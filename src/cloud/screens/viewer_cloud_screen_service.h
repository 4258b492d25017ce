#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_folder_archive.h"
#include "cloud/library/viewer_project_lifecycle.h"
#include "cloud/maintenance/viewer_cache_maintenance.h"
#include "cloud/viewer_cloud_account.h"
#include "cloud/viewer_session_storage.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace korvane {

// What the cloud screens ask of the cloud: the account and its changes, sign-in, the owner's
// library and lifecycle, revision history and downloads, folder archives and the local cache. The
// program gives the one over ViewerCloudService (LiveCloudScreenService); tests give fakes.
class ViewerCloudScreenService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<ViewerCloudAccount> account() const = 0;
    virtual ViewerSessionStorageMode sessionStorageMode() const = 0;

    virtual QFuture<void> signIn(const QString &email, const QString &password) = 0;
    // True when the account has a session at once; false when the e-mail must be confirmed.
    virtual QFuture<bool> signUp(const QString &email, const QString &password) = 0;
    virtual QFuture<void> signOut() = 0;

    virtual QFuture<ViewerCloudLibrary> loadLibrary() = 0;
    // The absolute path of the verified local package of the project's latest revision.
    virtual QFuture<QString> downloadLatest(const ViewerCloudProject &project) = 0;
    // The absolute path of the verified local package of one revision.
    virtual QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) = 0;
    // One page of the project's revisions, older than the cursor.
    virtual QFuture<ViewerCloudHistoryPage> loadProjectHistory(const ViewerCloudProject &project,
        const std::optional<ViewerCloudHistoryCursor> &cursor) = 0;
    // The project's archived folders, and archiving or restoring one against a revision.
    virtual QFuture<ViewerFolderArchiveSnapshot> loadFolderArchives(
        const QString &ownerId, const QString &projectId) = 0;
    virtual QFuture<ViewerFolderArchiveSnapshot> setFolderArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId) = 0;

    virtual QFuture<ViewerCacheUsage> inspectLocalCache() = 0;
    virtual QFuture<ViewerCacheUsage> cleanAbandonedTransfers() = 0;

    virtual QFuture<QList<ViewerProjectLifecycle>> loadProjectLifecycle() = 0;
    virtual QFuture<ViewerProjectLifecycle> trashProject(const ViewerProjectLifecycle &row) = 0;
    virtual QFuture<ViewerProjectLifecycle> restoreProject(const ViewerProjectLifecycle &row) = 0;

Q_SIGNALS:
    // Every change of the signed-in account (none after signing out).
    void accountChanged(const std::optional<korvane::ViewerCloudAccount> &account);
};

} // namespace korvane
