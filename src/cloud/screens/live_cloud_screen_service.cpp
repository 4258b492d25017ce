/*
 * Connects the cloud screens' abstract service to the running ViewerCloudService. Calls go to the
 * service itself or to the helper responsible for the job, and the future that comes back is
 * returned as it is, so results and failures reach the screen unchanged. No account or library
 * state is kept here: the account is read from the service on request. The service is held by
 * reference and must outlive this object.
 */
#include "cloud/screens/live_cloud_screen_service.h"

#include "base/failure.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_folder_archive_gateway.h"

namespace korvane {

LiveCloudScreenService::LiveCloudScreenService(
    ViewerCloudService &service, LatestDownload downloadLatest, QObject *parent)
    : ViewerCloudScreenService(parent)
    , m_service(service)
    , m_downloadLatest(std::move(downloadLatest))
{
    // Signal to signal: a sign-in change in the service comes out as this object's accountChanged,
    // so the screens need no connection to the service behind it.
    connect(&service, &ViewerCloudGateway::signInChanged, this,
        &ViewerCloudScreenService::accountChanged);
}

std::optional<ViewerCloudAccount> LiveCloudScreenService::account() const
{
    return m_service.account();
}

ViewerSessionStorageMode LiveCloudScreenService::sessionStorageMode() const
{
    return m_service.sessionStorageMode();
}

QFuture<void> LiveCloudScreenService::signIn(const QString &email, const QString &password)
{
    return m_service.signIn(email, password);
}

QFuture<bool> LiveCloudScreenService::signUp(const QString &email, const QString &password)
{
    return m_service.signUp(email, password);
}

QFuture<void> LiveCloudScreenService::signOut()
{
    return m_service.signOut();
}

QFuture<ViewerCloudLibrary> LiveCloudScreenService::loadLibrary()
{
    return m_service.library().loadLibrary();
}

QFuture<QString> LiveCloudScreenService::downloadLatest(const ViewerCloudProject &project)
{
    // An injected function takes over completely, even when the service has revision downloads of
    // its own. Otherwise the service is asked on each call, since its pointer may be null.
    if (m_downloadLatest) {
        return m_downloadLatest(project);
    }
    if (ViewerCloudRevisionDownloads *downloads = m_service.revisionDownloads()) {
        return downloads->downloadLatest(project);
    }
    // The missing downloader is reported through the future, so the caller meets it in the same
    // failure handler as a transfer that went wrong.
    return failedFuture<QString>(Failure(QStringLiteral("Revision downloads are not available.")));
}

QFuture<QString> LiveCloudScreenService::downloadBackup(const ViewerCloudBackup &revision)
{
    // The injected m_downloadLatest takes a project, not a backup, so it plays no part here: a
    // backup needs the service's own revision downloads.
    if (ViewerCloudRevisionDownloads *downloads = m_service.revisionDownloads()) {
        return downloads->downloadBackup(revision);
    }
    return failedFuture<QString>(Failure(QStringLiteral("Revision downloads are not available.")));
}

QFuture<ViewerCloudHistoryPage> LiveCloudScreenService::loadProjectHistory(
    const ViewerCloudProject &project, const std::optional<ViewerCloudHistoryCursor> &cursor)
{
    return m_service.libraryActions().loadProjectHistory(project, cursor);
}

// The gateway only reaches the service's transport when called, so one made per call will do.
QFuture<ViewerFolderArchiveSnapshot> LiveCloudScreenService::loadFolderArchives(
    const QString &ownerId, const QString &projectId)
{
    return ViewerFolderArchiveGateway(m_service).loadProjectArchives(ownerId, projectId);
}

QFuture<ViewerFolderArchiveSnapshot> LiveCloudScreenService::setFolderArchived(bool archived,
    const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
    const QString &projectId)
{
    return ViewerFolderArchiveGateway(m_service).setArchived(
        archived, expectedRevisionKey, folderId, ownerId, projectId);
}

QFuture<ViewerCacheUsage> LiveCloudScreenService::inspectLocalCache()
{
    return inspectViewerCloudCache(m_service.defaultCacheDirectory());
}

QFuture<ViewerCacheUsage> LiveCloudScreenService::cleanAbandonedTransfers()
{
    return cleanViewerCloudCache(m_service.defaultCacheDirectory());
}

QFuture<QList<ViewerProjectLifecycle>> LiveCloudScreenService::loadProjectLifecycle()
{
    // Lifecycle rows are read through the library loader, while the trash and restore calls below
    // go through the library actions.
    return m_service.library().loadProjectLifecycle();
}

QFuture<ViewerProjectLifecycle> LiveCloudScreenService::trashProject(
    const ViewerProjectLifecycle &row)
{
    return m_service.libraryActions().trashProject(row);
}

QFuture<ViewerProjectLifecycle> LiveCloudScreenService::restoreProject(
    const ViewerProjectLifecycle &row)
{
    return m_service.libraryActions().restoreProject(row);
}

} // namespace korvane
