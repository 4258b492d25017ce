#pragma once

#include "shell/chrome/viewer_layer_rail.h"
#include "workspace/editor/layer_context_menu.h"
#include "workspace/editor/layer_editor_flow.h"
#include "workspace/editor/layer_view_operations.h"

#include <QPoint>

#include <memory>

class QWidget;

namespace korvane {

class CaptureNavigationController;
class CaptureSelectionController;
class EditorToolbar;
class LayerEditorDialog;
class ViewerEditController;
class WorkspacePage;
struct EditorToolbarControl;

// The page operations of the toolbar that the program gives the editing surfaces: the photo
// perspective edit, the local save of the edits and adding a photo to the open cloud project.
// Each does nothing by default; publishing a cloud project goes through the page's cloud hooks.
class WorkspaceEditActions
{
public:
    virtual ~WorkspaceEditActions();
    virtual void editPhotoPerspective() { }
    virtual void saveEditsLocally() { }
    // Lets the user choose a photo and adds it to the open cloud project, in no space.
    virtual void addPhotoToCloudProject() { }
};

// Builds the editing surfaces beside the photo from the page's state of the moment: the
// editor toolbar, the editor panel, the right panel with the layer rail's inputs, and the
// photo information and measurement details dialogs; it owns the layer view operations and
// the layer editor behind the rail. Everything it builds calls back into the page.
class WorkspaceEditorSurfaces
{
public:
    WorkspaceEditorSurfaces(WorkspacePage &page, CaptureSelectionController &selection,
        CaptureNavigationController &navigation,
        std::unique_ptr<WorkspaceEditActions> actions = {});
    ~WorkspaceEditorSurfaces();

    LayerViewOperations &layers() { return m_layers; }

    // Edit mode is on, the tab may be edited, the page is not busy and the shown capture has
    // an edit controller.
    bool showsEditorToolbar();
    // The toolbar for the active edit controller; null while it is not shown.
    EditorToolbar *buildEditorToolbar();
    QWidget *buildEditorPanel();
    ViewerLayerRailInputs layerRailInputs(QWidget *context);
    // The rail with, while editing, the editor panel beside it; null without a shown capture.
    QWidget *buildRightPanel(QWidget *rail);

    void showPhotoInformation(QWidget *context);
    void showMeasurementDetails(QWidget *context);
    void showLayerContextMenu(QWidget *context, const QPoint &globalPosition,
        const SketchLayer &layer, const MeasurementDocument &document);
    LayerEditorDialog *showLayerEditor(QWidget *context, const std::optional<SketchLayer> &layer);

    // Runs a toolbar control's press on the active edit controller and the page.
    void runToolbarCommand(const EditorToolbarControl &control);

    // The shown capture's document as the user sees it now; empty without one.
    MeasurementDocument shownDocument();

private:
    WorkspacePage &m_page;
    CaptureSelectionController &m_selection;
    CaptureNavigationController &m_navigation;
    std::unique_ptr<WorkspaceEditActions> m_actions;
    LayerViewOperations m_layers;
    LayerEditorFlow m_layerEditor;
};

} // namespace korvane
