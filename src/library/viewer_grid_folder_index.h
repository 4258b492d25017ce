#pragma once

#include "library/viewer_project_grid_inputs.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace korvane {

// One node of the project grid's folder index: the folder, its own captures and subfolders,
// both in view order, and the number of captures in its whole branch.
struct ViewerGridFolder
{
    KorvaneFolder folder;
    QList<ViewerCapture> captures{};
    QList<ViewerGridFolder> children{};
    int count = 0;

    bool operator==(const ViewerGridFolder &) const = default;
};

// The package as the grid arranges it: captures of the root or of a folder not shown are root
// captures; folders whose parent is the root, absent or not shown are top-level; folders whose
// parent chain loops never reach the top level and are left out.
struct ViewerGridFolderIndex
{
    QList<ViewerCapture> rootCaptures;
    QList<ViewerGridFolder> folders; // top level
    QSet<QString> shownFolderIds; // every folder the index holds, at any depth

    bool operator==(const ViewerGridFolderIndex &) const = default;

    const ViewerGridFolder *find(const QString &folderId) const;
};

ViewerGridFolderIndex indexViewerGridPackage(
    const ViewerProjectPackage &package, ViewerCaptureSort sort);

// The order of folders side by side: structure-managed ones first by sort order, then the
// capture sort over creation time, name, sort order and id. Negative when `a` goes first.
int compareViewerGridFolders(
    const KorvaneFolder &a, const KorvaneFolder &b, ViewerCaptureSort sort);

// The ids of a node's own captures, then those of its children's branches in order.
ViewerCaptureIdSet viewerGridFolderCaptureIds(const ViewerGridFolder &node);

// The name of the package the grid shows: project id, path and SHA-256 joined by "|".
QString viewerGridPackageScope(const ViewerProjectPackage &package);

// The left indent of a nesting depth: 12 px per level, at most four levels.
int viewerGridIndent(int depth);

// The ids a Shift range runs over: the cards layout's shown folder (or the root captures at
// the top level); in the sections layout the root captures, then every expanded folder's own
// captures depth first (a collapsed folder hides its whole branch).
ViewerCaptureIdSet viewerGridVisibleIds(const ViewerGridFolderIndex &index,
    ViewerFolderLayout layout, const ViewerGridFolder *cardFolder,
    const QSet<QString> &expandedFolderIds);

} // namespace korvane
