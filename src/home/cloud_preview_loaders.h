#pragma once

#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/previews/viewer_cloud_projected_preview.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;

// What the card previews are loaded with: the cloud service's revision previews and projected
// previews, and the cover made of a contact sheet's first tile. The default stands for a page
// without the full cloud service: nothing is available and every load fails.
class CloudPreviewLoaders
{
public:
    virtual ~CloudPreviewLoaders();
    // The page's cloud gateway is the full cloud service.
    virtual bool isAvailable() const { return false; }
    virtual QFuture<std::optional<ViewerCloudProjectPreview>> loadProjectPreview(
        const ViewerCloudBackup &revision);
    virtual QFuture<std::optional<ViewerCloudProjectedPreview>> loadProjectedPreview(
        const ViewerCloudBackup &revision, const QSet<QString> &archivedFolderIds,
        const QSet<QString> &archivedPhotoIds, bool downloadIfMissing);
    // The 720 × 405 cover of the first tile of a contact sheet of `captureCount` photos.
    virtual QFuture<QByteArray> coverFromPreview(int captureCount, const QByteArray &previewJpeg);
};

// The loaders over the page's cloud gateway, found anew at every call, so that a service
// disposed meanwhile is no longer asked.
std::shared_ptr<CloudPreviewLoaders> cloudPreviewLoadersOf(const KorvaneViewerPage &page);

} // namespace korvane
