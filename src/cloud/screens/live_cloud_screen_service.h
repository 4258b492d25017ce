#pragma once

#include "cloud/screens/viewer_cloud_screen_service.h"

#include <functional>

namespace korvane {

class ViewerCloudService;

// The cloud screens' service over the app's ViewerCloudService: account, sign-in, library and
// lifecycle pass through; the cache maintenance runs on the service's cache root. Downloads
// go through `downloadLatest` when given, else through the revision downloads the package
// transfer gave the service; without either a download fails.
class LiveCloudScreenService : public ViewerCloudScreenService
{
public:
    using LatestDownload = std::function<QFuture<QString>(const ViewerCloudProject &)>;

    explicit LiveCloudScreenService(
        ViewerCloudService &service, LatestDownload downloadLatest = {}, QObject *parent = nullptr);

    std::optional<ViewerCloudAccount> account() const override;
    ViewerSessionStorageMode sessionStorageMode() const override;
    QFuture<void> signIn(const QString &email, const QString &password) override;
    QFuture<bool> signUp(const QString &email, const QString &password) override;
    QFuture<void> signOut() override;
    QFuture<ViewerCloudLibrary> loadLibrary() override;
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override;
    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override;
    QFuture<ViewerCloudHistoryPage> loadProjectHistory(const ViewerCloudProject &project,
        const std::optional<ViewerCloudHistoryCursor> &cursor) override;
    QFuture<ViewerFolderArchiveSnapshot> loadFolderArchives(
        const QString &ownerId, const QString &projectId) override;
    QFuture<ViewerFolderArchiveSnapshot> setFolderArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId) override;
    QFuture<ViewerCacheUsage> inspectLocalCache() override;
    QFuture<ViewerCacheUsage> cleanAbandonedTransfers() override;
    QFuture<QList<ViewerProjectLifecycle>> loadProjectLifecycle() override;
    QFuture<ViewerProjectLifecycle> trashProject(const ViewerProjectLifecycle &row) override;
    QFuture<ViewerProjectLifecycle> restoreProject(const ViewerProjectLifecycle &row) override;

private:
    ViewerCloudService &m_service;
    LatestDownload m_downloadLatest;
};

} // namespace korvane
