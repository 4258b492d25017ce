#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace korvane {

class ViewerModalDialog;

// The folders the archive dialog lists: the package's folders other than the project root that
// are archived themselves (a folder only inside an archived one is not), by name in code-unit
// order.
QList<KorvaneFolder> viewerArchivedFolders(
    const ViewerProjectPackage &package, const QSet<QString> &archivedFolderIds);

// The frame the archive dialogs share: a modal dialog over `parent`'s window titled `title`
// with the archive icon, around `body` and `actions`, `width` wide at most, deleted when
// closed. Shown at once; the caller connects its actions and its end.
ViewerModalDialog *openViewerArchiveDialog(QWidget *parent, const QString &title, QWidget *body,
    const QList<QWidget *> &actions, qreal maxWidth, const QString &objectName);

// The modal dialog "Arhiv map" over `parent`'s window: the folders with their restore buttons
// when `canRestore`, or the note that none is archived. `onRestore` gets the folder chosen,
// after the dialog has closed.
ViewerModalDialog *showViewerFolderArchive(QWidget *parent, const QList<KorvaneFolder> &folders,
    bool canRestore, std::function<void(const KorvaneFolder &)> onRestore);

} // namespace korvane
