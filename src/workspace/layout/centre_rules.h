#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QList>
#include <QString>

namespace korvane {

// What the centre shows, the first that applies: the cloud inbox on the home screen, the open
// project, a standalone photo, else the home screen.
enum class CentreRow { inbox, project, standalone, home };
CentreRow centreRow(const WorkspaceLayoutFacts &facts);

// The main area of an open project: the grid of the unorganized photos, the project grid, or
// the capture view with the tree, the photo and the right panel.
enum class ProjectArea { unorganizedGrid, projectGrid, captureView };
ProjectArea projectArea(const WorkspaceLayoutFacts &facts);

// The package's captures that are not archived; of the inbox project only those saved at least
// once (a document revision of 1 or more).
QList<ViewerCapture> visibleCaptures(const WorkspaceLayoutFacts &facts);
// The archived captures offered for restoring: only on the unorganized grid of a known cloud
// project, with the same inbox rule; else none.
QList<ViewerCapture> archivedCaptures(const WorkspaceLayoutFacts &facts);

// A grid's identity: a change gives it a fresh state (selection, scroll). The unorganized grid
// is the signed-in account's (or the guest's) view of one package file; the project grid is
// one project file in one grid generation.
QString unorganizedGridIdentity(const WorkspaceLayoutFacts &facts);
QString projectGridIdentity(const WorkspaceLayoutFacts &facts);

// The lines under the project header.
QString sharedProjectLine(const QString &projectName);
QString backgroundWorkLine();
QString folderArchiveButtonText(int archivedFolders);
QString photoArchiveButtonText(int archivedPhotos);

} // namespace korvane
