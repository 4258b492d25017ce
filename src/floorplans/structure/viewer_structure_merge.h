#pragma once

#include "model/korvane_structure_snapshot.h"
#include "model/viewer_project_package.h"

#include <QList>

namespace korvane {

// Lays the sibling program's structure over an opened package: every room becomes a top-level
// folder with one space, the rooms' photos follow their rooms, the project takes the sibling's
// name and floors, and rooms the sibling removed go only when nothing of the viewer's own lies
// in them. The package passed in is not changed; the result keeps its file, hash and
// extraction folder. Fails with a FormatException before any result exists.
ViewerProjectPackage applyViewerStructure(
    const ViewerProjectPackage &package, const KorvaneStructureSnapshot &snapshot);

// The floor list to store: the sibling's floors, then the project's own floors that folders
// or captures still use (renamed with " (ohranjeno)" where a name is taken).
QList<KorvaneFloorLevel> preserveViewerFloorLevels(const ViewerProjectPackage &package,
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders,
    const QList<KorvaneFloorLevel> &floors);

} // namespace korvane
