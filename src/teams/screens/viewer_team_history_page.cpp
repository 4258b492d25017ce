/*
 * Adds the audit history view to the page, fed from the controller's admin data.
 */
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_history_view.h"

#include <QPointer>
#include <QVBoxLayout>

namespace korvane {

void addViewerTeamHistory(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    // Without admin data or history state the page stays empty.
    if (!controller.admin() || !controller.historyState()) {
        return;
    }
    // The view's callbacks can outlast the controller; then export is off and the system time is
    // used.
    const QPointer<ViewerTeamDialogController> guard(&controller);
    ViewerTeamHistoryViewOptions options;
    options.entries = controller.admin()->audit;
    options.canExport = [guard] { return guard && guard->canExport(); };
    options.fileDialog = controller.dialog().fileDialog;
    options.picker = &context.picker;
    options.now = [guard] { return guard ? guard->now() : Instant::now(); };
    // A window 800 wide with maxWidth 900 gives min(752, 900) - 48 = 704.
    options.areaWidth = std::min(context.window.width() - 48, controller.maxWidth()) - 48;
    page.addWidget(new ViewerTeamHistoryView(std::move(options), controller.historyState()));
}

} // namespace korvane
