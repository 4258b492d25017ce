/*
 * Binds one cloud service to a download object and a publish object that share a transport, a
 * cache and the handling of segmented packages. Reads through the interface go straight to the
 * download. One helper builds the pair and hands its ownership to the service, and a second finds
 * it again by a cast.
 */
#include "transfer/viewer_cloud_transfers.h"

#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/previews/viewer_cloud_previews.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/viewer_cloud_service.h"
#include "transfer/korvane_segmented_revision.h"
#include "transfer/viewer_cloud_revision_download.h"
#include "transfer/viewer_cloud_revision_publish.h"

#include <QPointer>

namespace korvane {

ViewerCloudTransfers::ViewerCloudTransfers(
    ViewerCloudService &service, std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer)
    : m_download(std::make_unique<ViewerCloudRevisionDownload>(
        service.transport(), [&service] { return service.defaultCacheDirectory(); }))
{
    // The publisher made below keeps a reference to this download, so the download is made first
    // and, by member order, destroyed last.
    useSegmentTransfer(*m_download);
    QPointer<ViewerCloudService> guard(&service);
    m_publish = std::make_unique<ViewerCloudRevisionPublish>(*m_download,
        std::move(previewRenderer), [&service] { return service.installationClientId(); });
    m_publish->setPreviewBackfill(
        [guard](const ViewerCloudBackup &revision, const ViewerCloudGeneratedPreview &preview) {
            // A preview can be ready after the service was deleted or disposed; the guarded
            // pointer then turns the call into nothing.
            if (guard && !guard->isDisposed()) {
                guard->previews().backfillGeneratedPreview(revision,
                    { .revisionSha256 = revision.sha256,
                        .captureCount = preview.captureCount,
                        .jpegBytes = preview.jpegBytes });
            }
        });
}

// Defaulted here because the header only forward-declares the types its unique pointers must
// delete.
ViewerCloudTransfers::~ViewerCloudTransfers() = default;

QFuture<QString> ViewerCloudTransfers::downloadBackup(const ViewerCloudBackup &revision)
{
    return m_download->downloadBackup(revision);
}

QFuture<QString> ViewerCloudTransfers::downloadLatest(const ViewerCloudProject &project)
{
    return m_download->downloadLatest(project);
}

QString ViewerCloudTransfers::cachedPackageFile(
    const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const
{
    return m_download->cachedPackageFile(revision, account);
}

QFuture<bool> ViewerCloudTransfers::isVerifiedFile(
    const QString &file, const ViewerCloudBackup &revision) const
{
    return m_download->isVerifiedFile(file, revision);
}

ViewerCloudTransfers &useViewerCloudTransfers(
    ViewerCloudService &service, std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer)
{
    if (!previewRenderer) {
        previewRenderer = std::make_shared<ViewerCloudPreviewCodecRenderer>();
    }
    auto transfers = std::make_unique<ViewerCloudTransfers>(service, std::move(previewRenderer));
    // Moving the unique pointer leaves the object in place, so the reference taken first stays
    // valid while the service keeps it.
    ViewerCloudTransfers &given = *transfers;
    service.setRevisionDownloads(std::move(transfers));
    return given;
}

ViewerCloudTransfers *viewerCloudTransfersOf(const ViewerCloudService &service)
{
    // Null when the service holds no downloads or another implementation of the interface.
    return dynamic_cast<ViewerCloudTransfers *>(service.revisionDownloads());
}

} // namespace korvane
