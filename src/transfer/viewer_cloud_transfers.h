#pragma once

#include "cloud/viewer_cloud_revision_downloads.h"

#include <memory>

namespace korvane {

class ViewerCloudPreviewRenderer;
class ViewerCloudRevisionDownload;
class ViewerCloudRevisionPublish;
class ViewerCloudService;

// The package transfer of one cloud service: the revision download (segmented packages
// included) over the service's transport and cache root, and the revision publish that
// renders previews with the given renderer, writes as this installation and hands generated
// previews to the service's backfill. The service reads the downloads through the interface.
class ViewerCloudTransfers final : public ViewerCloudRevisionDownloads
{
public:
    ViewerCloudTransfers(
        ViewerCloudService &service, std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer);
    ~ViewerCloudTransfers() override;

    ViewerCloudRevisionDownload &download() { return *m_download; }
    ViewerCloudRevisionPublish &publish() { return *m_publish; }

    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override;
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override;
    QString cachedPackageFile(
        const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const override;
    QFuture<bool> isVerifiedFile(
        const QString &file, const ViewerCloudBackup &revision) const override;

private:
    std::unique_ptr<ViewerCloudRevisionDownload> m_download;
    std::unique_ptr<ViewerCloudRevisionPublish> m_publish; // reads through the download
};

// Gives `service` its package transfer, the preview codec as renderer unless one is given,
// and returns it.
ViewerCloudTransfers &useViewerCloudTransfers(ViewerCloudService &service,
    std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer = nullptr);

// The transfer given to `service`, or none.
ViewerCloudTransfers *viewerCloudTransfersOf(const ViewerCloudService &service);

} // namespace korvane
