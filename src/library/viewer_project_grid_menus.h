#pragma once

#include "look/viewer_downward_menu.h"
#include "model/viewer_project_package.h"

namespace korvane {

// The entries of the project grid's menus, with their values, texts and enabled states as they
// would open now. Every entry is 48 px high.

struct ViewerGridPhotoMenuFacts
{
    bool selectionMode = false;
    bool canMoveToProject = false;
    bool selectionEmpty = true;
    bool canArchive = false; // the archive callback is given
    bool canDelete = false; // the delete callback is given
};
QList<ViewerMenuEntry> viewerGridPhotoMenuEntries(const ViewerGridPhotoMenuFacts &facts);

// A folder's entries; a branch that is not entirely the viewer's own leads with the disabled
// notice "Uredi v Tarnelu" (no value).
QList<ViewerMenuEntry> viewerGridFolderMenuEntries(const ViewerProjectPackage &package,
    const KorvaneFolder &folder, bool canEditFolders, bool canArchive);

QList<ViewerMenuEntry> viewerGridExportFormatEntries();
QList<ViewerMenuEntry> viewerGridProjectMenuEntries();

} // namespace korvane
