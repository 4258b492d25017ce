/*
 * Builds a read-only photo view from a capture and its image bytes, wraps it in a body that can
 * switch to the account notice, and opens both in an archive dialog with one closing button.
 */
#include "home/archived_folder_capture_dialog.h"

#include "canvas/viewer_canvas.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_folder_archive_dialog.h"
#include "home/archive_dialog_body.h"
#include "look/viewer_modal_dialog.h"

#include <QPushButton>

namespace korvane {

namespace {

constexpr qreal kArchivedCaptureWidth = 960;
// The photo's minimum width of 880 stays 80 below the 960 handed to the dialog.
constexpr QSize kArchivedPhotoSize(880, 560);

} // namespace

ArchiveDialogBody *openArchivedFolderCaptureDialog(
    QWidget *parent, const ViewerCapture &capture, const QByteArray &photoBytes)
{
    auto *canvas = new KorvaneViewerCanvas;
    canvas->setObjectName(QStringLiteral("viewer-archived-capture-canvas"));
    canvas->setMinimumSize(kArchivedPhotoSize);
    KorvaneViewerCanvasInputs inputs;
    inputs.imageBytes = photoBytes;
    inputs.captureId = capture.capture.id;
    inputs.imageWidth = int(capture.capture.imageWidth);
    inputs.imageHeight = int(capture.capture.imageHeight);
    inputs.document = capture.capture.document;
    // With editing off, the stored document is there to be looked at only.
    inputs.canEdit = false;
    inputs.showMiniMap = false;
    canvas->setInputs(std::move(inputs));
    // The canvas was made without a parent; the stacked body takes ownership of it.
    auto *body = new ArchiveDialogBody(canvas);
    auto *close = cloudButton(QStringLiteral("Zapri"),
        QStringLiteral("viewer-archived-capture-close"), ViewerButtonKind::text);
    ViewerModalDialog *dialog = openViewerArchiveDialog(parent, capture.capture.displayPhotoName(),
        body, { close }, kArchivedCaptureWidth, QStringLiteral("viewer-archived-capture-dialog"));
    // This has to follow the opening call, which supplies the dialog that the button rejects.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    return body;
}

} // namespace korvane
