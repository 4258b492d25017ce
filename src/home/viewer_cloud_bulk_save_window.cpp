#include "home/viewer_cloud_bulk_save_window.h"

#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"

#include <QPointer>

namespace korvane {

ViewerCloudSaveAllFor viewerCloudBulkSaves(
    ViewerCloudServiceHandle cloud, ViewerFolderChooser chooseFolder)
{
    return [cloud, chooseFolder](KorvaneViewerPage &page) -> ViewerCloudSaveAll * {
        ViewerCloudService *service = cloud.service();
        if (!service) {
            return nullptr;
        }
        ViewerCloudBulkSaveServices services;
        services.downloads =
            [service = QPointer<ViewerCloudService>(service)]() -> ViewerCloudRevisionDownloads * {
            return service && !service->isDisposed() ? service->revisionDownloads() : nullptr;
        };
        services.chooseFolder = chooseFolder;
        return new ViewerCloudBulkSave(page, std::move(services));
    };
}

} // namespace korvane
