/*
 * Turns a floor level into a capture and hands it to the tree's selection. The overload with the
 * archive refreshes it, reads its ids and passes on to the other, which picks the capture. Cases
 * with nothing to select give an already finished future, so callers can wait on the result
 * without a special case.
 */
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
    // Checked here as well as in the other overload, so that the archive is not refreshed for
    // nothing.
    if (!page.view().package || page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    archive.refresh();
    return selectFloorOverview(page, archive.archivedCaptureIds(), navigation, floorLevelId);
}

QFuture<void> selectFloorOverview(WorkspacePage &page, const QSet<QString> &archivedCaptureIds,
    CaptureNavigationController &navigation, const QString &floorLevelId)
{
    const PagePackage package = page.view().package;
    if (!package || page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    const std::optional<ViewerCapture> overview =
        selectFloorLevelOverviewCapture(package->captures, floorLevelId, archivedCaptureIds);
    if (!overview) {
        return QtFuture::makeReadyFuture();
    }
    return navigation.selectCaptureFromTree(*overview);
}

} // namespace korvane
