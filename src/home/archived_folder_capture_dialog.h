#pragma once

#include "model/viewer_project_package.h"

#include <QByteArray>

class QWidget;

namespace korvane {

class ArchiveDialogBody;

// A photo that lies in an archived folder, shown read-only over `parent`'s window: the dialog
// titled with the photo's name, with the archive icon, the photo with its measurements in the
// photo view (no selection, no tools) and "Zapri". Returns the body, which the caller tells
// when the account changes.
ArchiveDialogBody *openArchivedFolderCaptureDialog(
    QWidget *parent, const ViewerCapture &capture, const QByteArray &photoBytes);

} // namespace korvane
