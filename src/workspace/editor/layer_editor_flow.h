#pragma once

#include "model/sketch_layer.h"

#include <optional>

class QWidget;

namespace korvane {

class CaptureSelectionController;
class LayerEditorDialog;
class WorkspacePage;

// Adding, editing and deleting a layer through the layer editor dialog. The edit controller
// is taken when the dialog opens; after each dialog the flow goes on only while the page is
// still shown and that controller is still the active one (another capture or tab may have
// been chosen meanwhile), and then works on that controller.
class LayerEditorFlow
{
public:
    LayerEditorFlow(WorkspacePage &page, CaptureSelectionController &selection);

    // Opens the dialog for `layer`, or for a new layer without one; null when editing is not
    // allowed now (the edit gate reports why).
    LayerEditorDialog *show(QWidget *context, const std::optional<SketchLayer> &layer);

private:
    WorkspacePage &m_page;
    CaptureSelectionController &m_selection;
};

// The question before a layer is deleted: "Izbrišem sloj?" with "Prekliči" and "Izbriši";
// accepted means delete.
QWidget *showDeleteLayerQuestion(QWidget *context, std::function<void(bool)> onAnswer);

} // namespace korvane
