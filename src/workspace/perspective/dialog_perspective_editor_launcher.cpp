/*
 * Adapts a perspective request to the editing library's dialog: it copies the request into the
 * dialog's inputs, adds callbacks for error texts and the busy mark, and hands back the dialog's
 * future unchanged.
 */
#include "workspace/perspective/dialog_perspective_editor_launcher.h"

#include "editing/perspective_editor/viewer_perspective_editor.h"
#include "shell/error_message.h"
#include "shell/viewer_loading_indicator.h"

namespace korvane {

QFuture<std::optional<ViewerPerspectiveEditResult>> DialogPerspectiveEditorLauncher::open(
    const PerspectiveEditorRequest &request, QWidget *parent)
{
    ViewerPerspectiveEditorInputs inputs;
    inputs.sourceBytes = request.photoBytes;
    inputs.imageWidth = request.imageWidth;
    inputs.imageHeight = request.imageHeight;
    inputs.document = request.document;
    inputs.selectedLineId = request.selectedLineId;
    inputs.showMeasurementUnits = request.showMeasurementUnits;
    inputs.hiddenLineIds = request.hiddenLineIds;

    ViewerPerspectiveEditorShellParts shell;
    // Neither callback captures anything, so both stay usable after open() has returned while the
    // dialog is still up.
    shell.errorMessage = [](const std::exception_ptr &failure) {
        return viewerErrorMessage(failure);
    };
    shell.busyIndicator = [](int side, const QColor &color) -> QWidget * {
        return new ViewerLoadingIndicator(side, color);
    };
    return showViewerPerspectiveEditor(parent, std::move(inputs), std::move(shell));
}

} // namespace korvane
