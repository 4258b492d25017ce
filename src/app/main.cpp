#include "base/background_work.h"
#include "cloud/screens/viewer_cloud_inbox_window.h"
#include "cloud/screens/viewer_cloud_screens_window.h"
#include "floorplans/viewer_export_plan_markers.h"
#include "floorplans/viewer_floor_plan_workspace_seams.h"
#include "home/viewer_cloud_bulk_save_window.h"
#include "host/host_instance.h"
#include "library/viewer_library_stores.h"
#include "library/viewer_project_grid_part.h"
#include "markers/viewer_room_icon_catalog.h"
#include "platform/app_paths.h"
#include "shell/dialogs/viewer_dialogs.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/viewer_startup.h"
#include "shell/window_channels/page_host_window_channels.h"
#include "transfer/moves/viewer_capture_moves_window.h"
#include "transfer/viewer_cloud_transfers_window.h"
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

    korvane::PageServices services;
    korvane::useViewerLibraryStores(services, korvane::AppPaths::system());
    services.workspace =
        korvane::KorvaneWorkspaceController::factory([](korvane::KorvaneWorkspaceSeams &seams) {
            korvane::useViewerFloorPlans(seams);
            korvane::useWorkspaceExports(seams,
                { .markerProjector = korvane::viewerExportPlanMarkers,
                    .installedRoomIcons = korvane::ViewerRoomIconCatalog::instance() });
            korvane::useWorkspaceEditing(seams);
            korvane::useWorkspacePlacement(seams); // clicks on the photo, floor-plan targets
            korvane::useWorkspaceReview(seams, korvane::AppPaths::system());
            korvane::useViewerStructureCloud(seams); // folder and floor-level edits publish
            korvane::useViewerProjectGridMoves(
                seams, korvane::viewerCaptureMovesFor); // overview, photo moves
            korvane::useWorkspaceImports(seams);
            korvane::useViewerCloudDialog(
                seams, { .saveAll = korvane::viewerCloudBulkSaves() }); // cloud button, save all
            korvane::useViewerCloudInbox(
                seams, { .moves = korvane::viewerCloudInboxMovesFor }); // inbox card, view, moves
        });
    korvane::useViewerDialogs(services);
    korvane::useViewerDataSync(services);
    korvane::useHostWindowChannels(services);
    korvane::ViewerStartup startup(arguments,
        host.hosted(korvane::withViewerCloudTransfers(korvane::ViewerStartupEnvironment::system())),
        korvane::KorvaneViewerPage::factory(services));
    startup.start();
    const int exitCode = QApplication::exec();
    korvane::finishBackgroundWork(); // while the windows that wait for it still live
    return exitCode;
}
