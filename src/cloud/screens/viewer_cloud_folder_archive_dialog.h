#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QSet>

#include <functional>

class QWidget;

namespace korvane {

class ViewerModalDialog;

// The folders the archive dialog lists: the package's folders other than the project root that
// are archived themselves (a folder only inside an archived one is not), by name in code-unit
// order.
QList<KorvaneFolder> viewerArchivedFolders(
    const ViewerProjectPackage &package, const QSet<QString> &archivedFolderIds);

// The modal dialog "Arhiv map" over `parent`'s window: the folders with their restore buttons
// when `canRestore`, or the note that none is archived. `onRestore` gets the folder chosen,
// after the dialog has closed.
ViewerModalDialog *showViewerFolderArchive(QWidget *parent, const QList<KorvaneFolder> &folders,
    bool canRestore, std::function<void(const KorvaneFolder &)> onRestore);

} // namespace korvane
