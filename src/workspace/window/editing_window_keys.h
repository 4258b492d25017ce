#pragma once

#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"
#include "shell/chrome/viewer_layer_rail.h"
#include "workspace/editor/editor_toolbar_model.h"

#include <optional>

namespace korvane {

class CaptureSelectionController;
class ViewerEditController;
class WorkspaceEditorSurfaces;
class WorkspacePage;

// What the editor toolbar shows; none while it is hidden. The toolbar is made anew only when
// this changes, so that a press leaves its own button alive and hover and focus stay.
struct EditorToolbarKey
{
    const ViewerEditController *editor = nullptr;
    EditorToolbarFacts facts;

    bool operator==(const EditorToolbarKey &) const = default;
};
std::optional<EditorToolbarKey> editorToolbarKey(
    WorkspaceEditorSurfaces &surfaces, CaptureSelectionController &selection);

// What the editor panel shows: the fields of the selection inspector keep their focus while
// the page rebuilds for anything else.
struct EditorPanelKey
{
    bool hasProjectCapture = false;
    bool editMode = false;
    const ViewerEditController *editor = nullptr;
    std::optional<MeasurementDocument> document;
    std::optional<SketchSelection> selection;
    int undoCount = 0;
    int redoCount = 0;
    bool dirty = false;

    bool operator==(const EditorPanelKey &) const = default;
};
EditorPanelKey editorPanelKey(WorkspacePage &page, CaptureSelectionController &selection);

// What the layer rail shows, with which of its optional actions it offers.
struct LayerRailKey
{
    MeasurementDocument document;
    QSet<QString> visibleLayerIds;
    std::optional<QString> isolatedLayerId;
    bool canEdit = false;
    bool reviewOpen = false;
    QList<bool> offered;

    bool operator==(const LayerRailKey &) const = default;
};
LayerRailKey layerRailKey(const ViewerLayerRailInputs &inputs);

} // namespace korvane
