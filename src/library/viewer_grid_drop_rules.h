#pragma once

#include "library/viewer_project_grid_inputs.h"

#include <QSet>

#include <variant>

namespace korvane {

// What a photo drag carries: the grid's package scope when it began and the dragged ids.
struct ViewerPhotoDrag
{
    QString scope;
    ViewerCaptureIdSet ids;

    bool operator==(const ViewerPhotoDrag &) const = default;
};

// What a folder drag carries.
struct ViewerFolderDrag
{
    QString scope;
    QString folderId;

    bool operator==(const ViewerFolderDrag &) const = default;
};

// The data of a drag inside the grid; anything else is refused by every target.
using ViewerGridDragData = std::variant<std::monostate, ViewerPhotoDrag, ViewerFolderDrag>;

// What the drop rules read of the grid at the moment they are asked.
struct ViewerGridDropContext
{
    const ViewerProjectPackage *package = nullptr;
    QString scope;
    bool busy = false;
    bool canMoveCaptures = false;
    bool canEditFolders = false;
    QSet<QString> rootCaptureIds{};
};

// A folder kept by the sibling program: structure-managed or of its origin.
bool viewerGridTarnelManaged(const KorvaneFolder &folder);

// True when the folder and all its descendants are the viewer's own folders of this project:
// no loop, no project root, none kept by the sibling program.
bool viewerGridLocalFolderBranch(const ViewerProjectPackage &package, const KorvaneFolder &folder);

bool viewerGridCanDragFolder(const ViewerGridDropContext &context, const KorvaneFolder &folder);

// Photos may go to `destination` (none: out of all folders) when at least one would move.
bool viewerGridCanDropPhotos(const ViewerGridDropContext &context, const ViewerPhotoDrag &drag,
    const std::optional<QString> &destination);

// A folder branch may go under `destination` (none: the top level) when it changes place,
// does not go inside itself and the result stays within four levels.
bool viewerGridCanDropFolder(const ViewerGridDropContext &context, const ViewerFolderDrag &drag,
    const std::optional<QString> &destination);

bool viewerGridCanDropContents(const ViewerGridDropContext &context, const ViewerGridDragData &data,
    const std::optional<QString> &destination);

// The project root stands for the top level.
std::optional<QString> viewerGridFolderDestination(
    const ViewerProjectPackage &package, const std::optional<QString> &folderId);

// A subfolder may be made under `folder` when its chain, the project root counted, has fewer
// than four folders and the package fewer than 200.
bool viewerGridCanCreateUnder(const ViewerProjectPackage &package, const KorvaneFolder &folder);

// Fewer than 200 folders, the project root counted.
bool viewerGridHasRoomForFolders(const ViewerProjectPackage &package);

} // namespace korvane
