/*
 * Turns clicks on the shown capture into markers, text notes and a line selection. The two placing
 * paths take the active edit controller first, wait for a dialog, and add at the clicked point
 * only if that controller still exists. Line selection waits for no dialog: it hands the page's
 * current selection to the selection rules, stores the outcome, rebuilds the page and may then
 * focus a line after the next frame.
 */
#include "workspace/placement/sketch_placement.h"

#include "base/text.h"
#include "canvas/viewer_canvas.h"
#include "editing/edit_controller.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_canvas_composition.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/line_selection_rules.h"
#include "workspace/placement/placement_context.h"
#include "workspace/placement/placement_dialogs.h"
#include "workspace/workspace_page.h"

#include <QPointer>

namespace korvane {

namespace {

// The edit controller the click was meant for, taken before its dialog opens; none when the
// edit gate refuses (it has said why) or nothing is being edited.
QPointer<ViewerEditController> takeEditor(PlacementContext &context)
{
    CaptureSelectionController &selection = context.workspace.selection();
    if (!selection.requireEditAccess()) {
        return {};
    }
    return selection.activeEditor();
}

} // namespace

SketchPlacement::SketchPlacement(PlacementContext &context)
    : m_context(context)
{
}

void SketchPlacement::placeMarker(const NormalizedPoint &point)
{
    const QPointer<ViewerEditController> editor = takeEditor(m_context);
    if (!editor) {
        return;
    }
    // The point is captured by value because the click's reference may be gone when the dialog
    // closes. The editor is a QPointer, so it reads as null if the controller was destroyed
    // meanwhile.
    deliverWhileCurrent(m_context.page.liveness().guard(),
        m_context.dialogs.askMarker(m_context.dialogParent),
        [editor, point](const std::optional<MarkerPlacement> &placement) {
            // The controller refuses an empty note marker and a hidden or locked layer.
            if (placement && editor) {
                editor->addMarker(
                    point, placement->kind, placement->label, placement->note, placement->symbol);
            }
        });
}

void SketchPlacement::placeText(const NormalizedPoint &point)
{
    const QPointer<ViewerEditController> editor = takeEditor(m_context);
    if (!editor) {
        return;
    }
    deliverWhileCurrent(m_context.page.liveness().guard(),
        m_context.dialogs.askText(m_context.dialogParent),
        [editor, point](const std::optional<QString> &text) {
            // A dialog closed without a result and a blank text both add nothing; any other text
            // is passed on untrimmed.
            if (text && !isBlank(*text) && editor) {
                editor->addText(point, *text);
            }
        });
}

void SketchPlacement::selectMeasurementLine(std::optional<int> index, bool extend)
{
    WorkspacePage &page = m_context.page;
    PageViewState &view = page.view();
    if (!view.selectedCapture) {
        return;
    }
    const ViewerCapture shown = *view.selectedCapture;
    const LineSelectionOutcome outcome =
        korvane::selectMeasurementLine(m_context.workspace.selection().visibleDocumentFor(shown),
            view.hiddenLineIds.value(shown.capture.id), view.selection, view.selectedLineIndexes,
            index, extend);
    // Both parts of the outcome are stored before the rebuild, so the page is not rebuilt with a
    // new selection beside old line indexes.
    view.selection = outcome.selection;
    view.selectedLineIndexes = outcome.selectedLineIndexes;
    if (outcome.status) {
        page.status().setStatus(*outcome.status, false);
    }
    page.rebuild();
    if (const std::optional<int> focus = outcome.focusIndex) {
        KorvaneWorkspaceController &workspace = m_context.workspace;
        // The canvas is looked up and the selected lines are counted again inside the callback,
        // since both can change before the frame. If another line has joined the selection by
        // then, the size is 2 and the view stays where it is.
        page.liveness().afterFrame([&page, &workspace, focus] {
            KorvaneViewerCanvas *canvas = workspace.composition().canvas();
            if (canvas && page.view().selectedLineIndexes.size() == 1) {
                canvas->focusLineIndex(*focus);
            }
        });
    }
}

} // namespace korvane
