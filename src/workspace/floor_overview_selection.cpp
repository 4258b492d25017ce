#include "workspace/floor_overview_selection.h"

#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "shell/tree/floor_level_overview.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"

namespace korvane {

QFuture<void> selectFloorOverview(WorkspacePage &page, WorkspaceArchiveProjection &archive,
    CaptureNavigationController &navigation, const QString &floorLevelId)
{
    const PagePackage package = page.view().package;
    if (!package || page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    archive.refresh();
    const std::optional<ViewerCapture> overview = selectFloorLevelOverviewCapture(
        package->captures, floorLevelId, archive.archivedCaptureIds());
    if (!overview) {
        return QtFuture::makeReadyFuture();
    }
    return navigation.selectCaptureFromTree(*overview);
}

} // namespace korvane
