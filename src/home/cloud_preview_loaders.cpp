/*
 * Decides at the time of each preview request whether the page's cloud service can answer it. The
 * service-backed loaders look the service up through the page and forward the request; without a
 * usable service they call the base class, whose loads return a failed future. Callers therefore
 * meet a missing service as an ordinary failed load and need no null check.
 */
#include "home/cloud_preview_loaders.h"

#include "base/service_failures.h"
#include "base/shared_future.h"
#include "cloud/previews/viewer_cloud_previews.h"
#include "cloud/previews/viewer_project_covers.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"

namespace korvane {

namespace {

StateFailure notAvailable()
{
    return StateFailure(QStringLiteral("Cloud previews are not available."));
}

class ServicePreviewLoaders : public CloudPreviewLoaders
{
public:
    explicit ServicePreviewLoaders(const KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    bool isAvailable() const override { return service() != nullptr; }

    QFuture<std::optional<ViewerCloudProjectPreview>> loadProjectPreview(
        const ViewerCloudBackup &revision) override
    {
        ViewerCloudService *cloud = service();
        return cloud ? cloud->previews().loadProjectPreview(revision)
                     : CloudPreviewLoaders::loadProjectPreview(revision);
    }

    QFuture<std::optional<ViewerCloudProjectedPreview>> loadProjectedPreview(
        const ViewerCloudBackup &revision, const QSet<QString> &archivedFolderIds,
        const QSet<QString> &archivedPhotoIds, bool downloadIfMissing) override
    {
        ViewerCloudService *cloud = service();
        return cloud ? cloud->loadProjectedPreview(
                   revision, archivedFolderIds, archivedPhotoIds, downloadIfMissing)
                     : CloudPreviewLoaders::loadProjectedPreview(
                         revision, archivedFolderIds, archivedPhotoIds, downloadIfMissing);
    }

    QFuture<QByteArray> coverFromPreview(int captureCount, const QByteArray &previewJpeg) override
    {
        // Works on the bytes passed in and never looks up the service, so it does not depend on
        // isAvailable().
        return createViewerProjectCoverFromCloudPreview(captureCount, previewJpeg);
    }

private:
    ViewerCloudService *service() const
    {
        // A null gateway and one of another type both cast to null, so they count as no service,
        // just like a disposed one.
        auto *cloud = qobject_cast<ViewerCloudService *>(m_page.inputs().cloudService);
        return cloud && !cloud->isDisposed() ? cloud : nullptr;
    }

    // Held by reference: the shared pointer returned below does not keep the page alive, so the
    // page must outlive the loaders.
    const KorvaneViewerPage &m_page; // which owns the controller that holds these
};

} // namespace

CloudPreviewLoaders::~CloudPreviewLoaders() = default;

QFuture<std::optional<ViewerCloudProjectPreview>> CloudPreviewLoaders::loadProjectPreview(
    const ViewerCloudBackup &)
{
    return failedFuture<std::optional<ViewerCloudProjectPreview>>(notAvailable());
}

QFuture<std::optional<ViewerCloudProjectedPreview>> CloudPreviewLoaders::loadProjectedPreview(
    const ViewerCloudBackup &, const QSet<QString> &, const QSet<QString> &, bool)
{
    return failedFuture<std::optional<ViewerCloudProjectedPreview>>(notAvailable());
}

QFuture<QByteArray> CloudPreviewLoaders::coverFromPreview(int, const QByteArray &)
{
    return failedFuture<QByteArray>(notAvailable());
}

std::shared_ptr<CloudPreviewLoaders> cloudPreviewLoadersOf(const KorvaneViewerPage &page)
{
    return std::make_shared<ServicePreviewLoaders>(page);
}

} // namespace korvane
