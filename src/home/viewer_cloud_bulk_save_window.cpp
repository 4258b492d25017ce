/*
 * Returns a factory that builds the bulk save for a given page and ties it to the cloud service
 * and the page's home through small closures. These hold service and page by guarded pointers and
 * ask for their state at each call, so a destroyed one counts as absent.
 */
#include "home/viewer_cloud_bulk_save_window.h"

#include "cloud/viewer_cloud_service.h"
#include "home/cloud_preview_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"

#include <QPointer>

namespace korvane {

ViewerCloudSaveAllFor viewerCloudBulkSaves(
    ViewerCloudServiceHandle cloud, ViewerFolderChooser chooseFolder)
{
    return [cloud, chooseFolder](KorvaneViewerPage &page) -> ViewerCloudSaveAll * {
        ViewerCloudService *service = cloud.service();
        // No service means no bulk save for this page, so callers have to expect null.
        if (!service) {
            return nullptr;
        }
        ViewerCloudBulkSaveServices services;
        services.downloads =
            [service = QPointer<ViewerCloudService>(service)]() -> ViewerCloudRevisionDownloads * {
            return service && !service->isDisposed() ? service->revisionDownloads() : nullptr;
        };
        // May be empty; the constructor of ViewerCloudBulkSave then puts in the system's dialog.
        services.chooseFolder = chooseFolder;
        // A saved package now lies in the package cache: its card may show a preview.
        services.retryCardPreview = [guard = QPointer<KorvaneViewerPage>(&page)](
                                        const ViewerCloudProject &project) {
            PageHome *home = guard ? PageHome::of(*guard) : nullptr;
            // The account is read when the preview is asked for, not when the run began.
            if (home && guard->account()) {
                home->previews().retryCloudProjectPreview(project, *guard->account());
            }
        };
        return new ViewerCloudBulkSave(page, std::move(services));
    };
}

} // namespace korvane
