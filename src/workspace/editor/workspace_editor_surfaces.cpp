/*
 * Connects the page's state to the editing widgets around the photo. The builders read the view
 * state when called and return new widgets or a set of inputs whose callbacks lead back into this
 * object, which must therefore outlive them. Toolbar presses are routed to the page, the edit
 * actions or the active edit controller, and rail actions to the layer operations or to one of the
 * dialogs. Callbacks that open a dialog hold their context widget weakly, and the show methods
 * return early if it has gone.
 */
#include "workspace/editor/workspace_editor_surfaces.h"

#include "editing/edit_controller.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/editor/editor_panel.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/editor/measurement_details_panel.h"
#include "workspace/editor/photo_info_model.h"
#include "workspace/editor/photo_info_view.h"
#include "workspace/editor/right_panel.h"
#include "workspace/workspace_page.h"

#include <QPointer>

namespace korvane {

// The surfaces own their actions through a pointer to this base, so the destructor must be virtual
// for a derived object to be deleted correctly.
WorkspaceEditActions::~WorkspaceEditActions() = default;

// A null `actions` is replaced by the base class, whose operations do nothing, so m_actions can be
// called without a check. The page and both controllers are held by reference and must outlive
// this object.
WorkspaceEditorSurfaces::WorkspaceEditorSurfaces(WorkspacePage &page,
    CaptureSelectionController &selection, CaptureNavigationController &navigation,
    std::unique_ptr<WorkspaceEditActions> actions)
    : m_page(page)
    , m_selection(selection)
    , m_navigation(navigation)
    , m_actions(actions ? std::move(actions) : std::make_unique<WorkspaceEditActions>())
    , m_layers(page, selection)
    , m_layerEditor(page, selection)
{
}

WorkspaceEditorSurfaces::~WorkspaceEditorSurfaces() = default;

MeasurementDocument WorkspaceEditorSurfaces::shownDocument()
{
    return m_layers.shownDocument().value_or(MeasurementDocument{});
}

bool WorkspaceEditorSurfaces::showsEditorToolbar()
{
    return m_page.view().editMode && m_selection.canEdit() && !m_page.status().isBusy()
        && m_selection.activeEditor();
}

EditorToolbar *WorkspaceEditorSurfaces::buildEditorToolbar()
{
    if (!showsEditorToolbar()) {
        return nullptr;
    }
    // showsEditorToolbar has just confirmed an active editor, so it can be dereferenced here.
    const EditorToolbarFacts facts = editorToolbarFactsOf(*m_selection.activeEditor(),
        m_selection.hasDirtyEdits(), m_selection.canMutateCloudProject());
    return new EditorToolbar(editorToolbarControls(facts),
        [this](const EditorToolbarControl &control) { runToolbarCommand(control); });
}

// Works in two stages. Commands that need no edit controller are handled first and return; the
// rest fall through to a null check and then a second switch on the controller. A new command
// belongs in the first switch only if it must also work without an active editor.
void WorkspaceEditorSurfaces::runToolbarCommand(const EditorToolbarControl &control)
{
    ViewerEditController *editor = m_selection.activeEditor();
    // The try block spans both switches, so an exception from a page operation ends here too and
    // does not reach the caller.
    try {
        switch (control.command) {
        case EditorToolbarCommand::addPhoto:
            m_actions->addPhotoToCloudProject();
            return;
        case EditorToolbarCommand::perspective:
            m_actions->editPhotoPerspective();
            return;
        case EditorToolbarCommand::saveLocal:
            m_actions->saveEditsLocally();
            return;
        case EditorToolbarCommand::publish:
            m_page.cloudSync().publishEditedPackageToCloud();
            return;
        case EditorToolbarCommand::done:
            m_selection.toggleEditorMode();
            return;
        default:
            break;
        }
        if (!editor) {
            return;
        }
        switch (control.command) {
        case EditorToolbarCommand::setTool:
            // A control with this command must carry a tool, since it is dereferenced untested.
            editor->setTool(*control.tool);
            break;
        case EditorToolbarCommand::finishArea:
            editor->commitArea();
            break;
        case EditorToolbarCommand::cancelArea:
            editor->cancelDraft();
            break;
        case EditorToolbarCommand::undo:
            editor->undo();
            break;
        case EditorToolbarCommand::redo:
            editor->redo();
            break;
        case EditorToolbarCommand::deleteSelected:
            editor->removeSelected();
            break;
        default:
            break;
        }
    } catch (...) {
        // The controller refused the change and kept its state.
    }
}

QWidget *WorkspaceEditorSurfaces::buildEditorPanel()
{
    const PageViewState &view = m_page.view();
    EditorPanelInputs inputs;
    // Needs both a selected capture and an open package; a capture alone does not count.
    inputs.hasProjectCapture = view.selectedCapture && view.package;
    inputs.editMode = view.editMode;
    inputs.editor = m_selection.activeEditor();
    inputs.toggleEditMode = [this] { m_selection.toggleEditorMode(); };
    return new EditorPanel(inputs);
}

// Fills the rail's inputs from the current view. Callbacks for adding a layer, hiding or showing
// lines and measurement details are set only when their condition holds at this moment, so the
// inputs have to be made anew when the state changes. Without a selected capture the inputs keep
// their defaults.
ViewerLayerRailInputs WorkspaceEditorSurfaces::layerRailInputs(QWidget *context)
{
    const PageViewState &view = m_page.view();
    ViewerLayerRailInputs rail;
    if (!view.selectedCapture) {
        return rail;
    }
    const QString captureId = view.selectedCapture->capture.id;
    rail.document = shownDocument();
    rail.visibleLayerIds = view.visibleLayerIds.value(captureId);
    // Set only when the capture has an entry, so that no isolation stays distinct from an isolated
    // layer.
    if (view.isolationLayerIds.contains(captureId)) {
        rail.isolatedLayerId = view.isolationLayerIds.value(captureId);
    }
    rail.canEdit = m_layers.layerEditGate();
    // The rail's callbacks can fire after the context widget has been deleted. QPointer then reads
    // as null, and the show methods stop at their context check instead of using a dangling
    // pointer.
    QPointer<QWidget> place(context);
    rail.onShowPhotoInfo = [this, place] { showPhotoInformation(place); };
    rail.onSetLayerVisible = [this](const QString &id, bool shown) {
        m_layers.setLayerVisible(id, shown);
    };
    rail.onToggleLayerIsolation = [this](const QString &id) { m_layers.toggleLayerIsolation(id); };
    rail.onEditLayer = [this, place](const SketchLayer &layer) { showLayerEditor(place, layer); };
    // The callback keeps its own copy of the document, so the menu counts hidden lines in the same
    // state that the rail was given.
    rail.onLayerMenu = [this, place, document = rail.document](
                           const SketchLayer &layer, QPoint position) {
        showLayerContextMenu(place, position, layer, document);
    };
    rail.onShowAllLayers = [this] { m_layers.showAllLayers(); };
    rail.onRestoreLayerVisibility = [this] { m_layers.restoreLayerVisibility(); };
    if (view.editMode && m_selection.canEdit()) {
        rail.onAddLayer = [this, place] { showLayerEditor(place, std::nullopt); };
    }
    if (!view.selectedLineIndexes.isEmpty()) {
        rail.onHideSelectedLines = [this] { m_layers.hideSelectedLines(); };
    }
    if (view.hiddenLineIds.contains(captureId)) {
        rail.onShowAllLines = [this] { m_layers.showAllLines(); };
    }
    if (selectedMeasurementIndex(rail.document, view.selection)) {
        rail.onShowMeasurementDetails = [this, place] { showMeasurementDetails(place); };
    }
    // The review toggle is wired by the review's own hooks.
    return rail;
}

QWidget *WorkspaceEditorSurfaces::buildRightPanel(QWidget *rail)
{
    const PageViewState &view = m_page.view();
    // On this path the rail is not taken over and remains the caller's.
    if (!view.selectedCapture) {
        return nullptr;
    }
    const bool editing = view.editMode && m_selection.canEdit();
    return new RightPanel(rail, editing ? buildEditorPanel() : nullptr, m_page.status().isBusy());
}

void WorkspaceEditorSurfaces::showPhotoInformation(QWidget *context)
{
    const PageViewState &view = m_page.view();
    if (!view.selectedCapture || !context) {
        return;
    }
    PhotoInfoInputs inputs;
    inputs.capture = m_selection.effectiveCapture(*view.selectedCapture);
    inputs.package = view.package.get();
    inputs.document = shownDocument();
    inputs.selection = view.selection;
    inputs.metadata = view.photoMetadata;
    inputs.showUnits = m_page.settings().showMeasurementUnits;
    PhotoInfoActions actions;
    // The document is copied into the callback because the target's index refers to the list as it
    // was when the dialog opened; a later edit could shift the positions.
    actions.focusAnnotation = [this, document = inputs.document](const SketchSelection &target) {
        std::optional<NormalizedPoint> point;
        // The cast turns a negative index into a huge number, so one comparison covers both ends:
        // with three notes, 2 passes while 3 and -1 fail. Targets other than notes and markers get
        // no point and are ignored.
        if (target.kind == SketchElementKind::text
            && std::size_t(target.index) < document.textNotes.size()) {
            point = document.textNotes[std::size_t(target.index)].position;
        } else if (target.kind == SketchElementKind::marker
            && std::size_t(target.index) < document.markers.size()) {
            point = document.markers[std::size_t(target.index)].position;
        }
        if (point) {
            m_navigation.focusAnnotation(target, *point);
        }
    };
    actions.openPhotoLink = [this](const QString &captureId) {
        m_navigation.openPhotoLink(captureId);
    };
    showPhotoInformationDialog(context, photoInfoSections(inputs), actions);
}

void WorkspaceEditorSurfaces::showMeasurementDetails(QWidget *context)
{
    const PageViewState &view = m_page.view();
    if (!view.selectedCapture || !context) {
        return;
    }
    const MeasurementDocument document = shownDocument();
    const std::optional<int> index = selectedMeasurementIndex(document, view.selection);
    if (!index) {
        return;
    }
    // This refers into the local document, so it is valid only as long as that copy.
    const MeasurementLine &line = document.lines[std::size_t(*index)];
    showMeasurementDetailsDialog(context, line, m_page.settings().showMeasurementUnits,
        measurementDetailsLayer(document, line), document.updatedAt);
}

void WorkspaceEditorSurfaces::showLayerContextMenu(QWidget *context, const QPoint &globalPosition,
    const SketchLayer &layer, const MeasurementDocument &document)
{
    const PageViewState &view = m_page.view();
    if (!view.selectedCapture || !context) {
        return;
    }
    // Counted when the menu opens, so the entries describe the hidden lines of that moment.
    const int hidden =
        hiddenLineCountForLayer(view, document, view.selectedCapture->capture.id, layer.id);
    QPointer<QWidget> place(context);
    // The namespace qualifier is required: inside this method the plain name finds the member
    // function, which hides the free one.
    korvane::showLayerContextMenu(context, globalPosition,
        layerContextEntries(layer, hidden, m_layers.layerEditGate()),
        [this, place, layer](LayerContextAction action) {
            if (!m_page.liveness().isMounted()) {
                return;
            }
            if (action == LayerContextAction::edit) {
                // Edit mode may have ended while the menu was open, so it is tested again before
                // the editor opens.
                if (m_page.view().editMode && m_selection.canEdit()) {
                    showLayerEditor(place, layer);
                }
            } else {
                m_layers.showHiddenLinesForLayer(layer.id);
            }
        });
}

LayerEditorDialog *WorkspaceEditorSurfaces::showLayerEditor(
    QWidget *context, const std::optional<SketchLayer> &layer)
{
    if (!m_page.view().selectedCapture || !context) {
        return nullptr;
    }
    return m_layerEditor.show(context, layer);
}

} // namespace korvane
