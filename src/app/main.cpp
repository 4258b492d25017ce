#include "base/background_work.h"
#include "cloud/screens/viewer_cloud_inbox_window.h"
#include "cloud/screens/viewer_cloud_screens_window.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "floorplans/viewer_export_plan_markers.h"
#include "floorplans/viewer_floor_plan_workspace_seams.h"
#include "home/viewer_cloud_bulk_save_window.h"
#include "host/host_instance.h"
#include "library/viewer_library_stores.h"
#include "library/viewer_project_grid_part.h"
#include "markers/viewer_room_icon_catalog.h"
#include "platform/app_paths.h"
#include "shell/dialogs/viewer_dialogs.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/viewer_startup.h"
#include "shell/window_channels/page_host_window_channels.h"
#include "transfer/moves/viewer_capture_moves_window.h"
#include "transfer/viewer_cloud_transfers.h"
#include "transfer/viewer_structure_cloud_window.h"
#include "workspace/export/workspace_exports.h"
#include "workspace/imports/workspace_imports.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/workspace_placement_actions.h"
#include "workspace/review_hooks/workspace_review_hooks.h"
#include "workspace/window/workspace_editing_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program's own path
    korvane::HostInstance host(arguments); // a sibling request for another window goes there
    if (host.isHandOff()) {
        return host.handOff();
    }

    // The one cloud service start-up makes, with its revision transfers, handed to every part
    // that works with it.
    const korvane::ViewerCloudServiceHandle cloud;
    korvane::ViewerStartupEnvironment environment = korvane::ViewerStartupEnvironment::system();
    environment.initializeCloud = [cloud]() -> std::unique_ptr<korvane::ViewerCloudGateway> {
        std::unique_ptr<korvane::ViewerCloudService> service =
            korvane::ViewerCloudConfiguration::initializeIfConfigured();
        if (service) {
            korvane::useViewerCloudTransfers(*service);
        }
        cloud.set(service.get());
        return service;
    };

    korvane::PageServices services;
    services.settingsStore = [] {
        return korvane::ViewerSettingsStore::forPaths(korvane::AppPaths::system());
    };
    services.draftStore = []() -> std::unique_ptr<korvane::ViewerDraftStore> {
        return korvane::FileViewerDraftStore::forCurrentChannel(korvane::AppPaths::system());
    };
    services.fileDialog = std::make_shared<korvane::SystemFileDialogService>();
    korvane::useViewerLibraryStores(services, korvane::AppPaths::system());
    services.workspace = korvane::KorvaneWorkspaceController::factory(
        [cloud](korvane::KorvaneWorkspaceSeams &seams) {
            korvane::useViewerFloorPlans(seams);
            korvane::useWorkspaceExports(seams,
                { .markerProjector = korvane::viewerExportPlanMarkers,
                    .installedRoomIcons = korvane::ViewerRoomIconCatalog::instance() });
            korvane::useWorkspaceEditing(seams);
            korvane::useWorkspacePlacement(seams); // clicks on the photo, floor-plan targets
            korvane::useWorkspaceReview(seams, korvane::AppPaths::system());
            korvane::useViewerStructureCloud(seams, cloud); // folder and floor-level edits publish
            korvane::useViewerProjectGridMoves(
                seams, korvane::viewerCaptureMoves(cloud)); // overview, photo moves
            korvane::useWorkspaceImports(seams);
            korvane::useViewerCloudDialog(seams, cloud,
                { .saveAll = korvane::viewerCloudBulkSaves(cloud) }); // cloud button, save all
            korvane::useViewerCloudInbox(seams,
                { .service = cloud,
                    .moves = korvane::viewerCloudInboxMoves(cloud) }); // inbox card, view, moves
        });
    korvane::useViewerDialogs(services);
    korvane::useViewerDataSync(services, cloud);
    korvane::useHostWindowChannels(services);
    korvane::ViewerStartup startup(arguments, host.hosted(std::move(environment)),
        korvane::KorvaneViewerPage::factory(services));
    startup.start();
    const int exitCode = QApplication::exec();
    korvane::finishBackgroundWork(); // while the windows that wait for it still live
    return exitCode;
}
