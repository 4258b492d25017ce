/*
 * Read-only helpers: without an edit session the inputs' own document is shown and panning counts
 * as selected; byte arrays match by buffer address and size, not by content.
 */
#include "canvas/viewer_canvas_inputs.h"

#include "canvas/canvas_edit_session.h"

namespace korvane {

const MeasurementDocument &shownDocument(const KorvaneViewerCanvasInputs &inputs)
{
    return inputs.editController ? inputs.editController->document() : inputs.document;
}

bool isPanToolSelected(const KorvaneViewerCanvasInputs &inputs)
{
    return !inputs.editController || inputs.editController->tool() == ViewerEditorTool::pan;
}

bool isSameBytesObject(const QByteArray &a, const QByteArray &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace korvane
