#pragma once

#include "library/name_order/viewer_project_sort.h"
#include "model/viewer_project_package.h"

#include <QList>

#include <functional>

class QWidget;

namespace korvane {

class ArchiveDialogBody;

// The dialog "Arhiv fotografij" of the inbox project over `parent`'s window, without buttons
// (it closes by dismissal): the archived photos in the grid "Arhiv" in `sort` order, without
// marks or moves. Opening a photo closes the dialog; `onChosen` then gets it. Returns the body,
// which the caller tells when the account changes.
ArchiveDialogBody *openCloudPhotoArchiveDialog(QWidget *parent, const QList<ViewerCapture> &photos,
    ViewerProjectSort sort, std::function<void(const ViewerCapture &)> onChosen);

} // namespace korvane
