/*
 * Holds the two rules that decide whether a placement action may run and which captures it may
 * use.
 */
#include "workspace/placement/placement_context.h"

#include "shell/page/page_status.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_page.h"

namespace korvane {

bool PlacementContext::planActionGateHolds() const
{
    return !page.status().isBusy() || page.runsGridOperation();
}

// The list is built anew on each call, so callers that ask again after a dialog no longer find
// captures archived in the meantime.
QList<ViewerCapture> PlacementContext::accessiblePlanActionCaptures() const
{
    QList<ViewerCapture> captures;
    for (const ViewerCapture &capture : workspace.selection().effectiveCaptures()) {
        // The folder check brings the archive projection up to date first.
        if (!workspace.selection().isInHiddenFolder(capture)
            && !workspace.archivedCaptureIds().contains(capture.capture.id)) {
            captures.append(capture);
        }
    }
    return captures;
}

} // namespace korvane
