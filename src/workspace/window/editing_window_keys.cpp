/*
 * Gathers what the editor toolbar, the editor panel and the layer rail show into values that can
 * be compared. The window builds a new key at each update and remakes a part only when it differs
 * from the kept one, so anything a part draws must be in its key or a change to it stays unseen.
 */
#include "workspace/window/editing_window_keys.h"

#include "editing/edit_controller.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/editor/workspace_editor_surfaces.h"
#include "workspace/workspace_page.h"

namespace korvane {

std::optional<EditorToolbarKey> editorToolbarKey(
    WorkspaceEditorSurfaces &surfaces, CaptureSelectionController &selection)
{
    // Has to come first: the active editor is dereferenced below without a check of its own.
    if (!surfaces.showsEditorToolbar()) {
        return std::nullopt;
    }
    const ViewerEditController &editor = *selection.activeEditor();
    return EditorToolbarKey{ &editor,
        editorToolbarFactsOf(
            editor, selection.hasDirtyEdits(), selection.canMutateCloudProject()) };
}

EditorPanelKey editorPanelKey(WorkspacePage &page, CaptureSelectionController &selection)
{
    const PageViewState &view = page.view();
    EditorPanelKey key;
    key.hasProjectCapture = view.selectedCapture && view.package;
    key.editMode = view.editMode;
    // With no active editor the defaults stay: a null editor, no document, counts of 0.
    if (const ViewerEditController *editor = selection.activeEditor()) {
        // The address tells two editors apart even when their contents are equal.
        key.editor = editor;
        key.document = editor->document();
        key.selection = editor->selection();
        key.undoCount = editor->undoCount();
        key.redoCount = editor->redoCount();
        key.dirty = editor->isDirty();
    }
    return key;
}

LayerRailKey layerRailKey(const ViewerLayerRailInputs &inputs)
{
    // Values follow the field order of `LayerRailKey`. Callbacks cannot be compared, so only their
    // presence counts: with just `onAddLayer` and `onToggleReview` set, the list is true, false,
    // false, false, true.
    return { inputs.document, inputs.visibleLayerIds, inputs.isolatedLayerId, inputs.canEdit,
        inputs.reviewOpen,
        { bool(inputs.onAddLayer), bool(inputs.onHideSelectedLines), bool(inputs.onShowAllLines),
            bool(inputs.onShowMeasurementDetails), bool(inputs.onToggleReview) } };
}

} // namespace korvane
