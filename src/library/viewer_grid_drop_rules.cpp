/*
 * Decides whether a drag inside the grid may start, whether a target may take it, and whether a
 * new folder fits; the package itself is only read. The check for mixed contents picks the photo
 * or the folder rule by the kind of drag, and the folder rule repeats the drag-start check before
 * it compares places and adds up levels. Answers are worked out afresh from the package and
 * context passed in, with nothing kept between calls. Folders come as a flat list linked by parent
 * ids, so the walks along those links guard against loops.
 */
#include "library/viewer_grid_drop_rules.h"

#include <QHash>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kMaximumFolderDepth = 4; // levels of folders below the project
constexpr int kMaximumFolders = 200; // the project root counted

// The pointers lead into `package.folders`, so the map must not outlive the package or a change to
// that list. When an id repeats, the later folder replaces the earlier one.
QHash<QString, const KorvaneFolder *> foldersById(const ViewerProjectPackage &package)
{
    QHash<QString, const KorvaneFolder *> byId;
    for (const KorvaneFolder &folder : package.folders) {
        byId.insert(folder.id, &folder);
    }
    return byId;
}

QHash<QString, QList<const KorvaneFolder *>> childrenByParent(const ViewerProjectPackage &package)
{
    QHash<QString, QList<const KorvaneFolder *>> children;
    for (const KorvaneFolder &folder : package.folders) {
        if (folder.parentFolderId) {
            children[*folder.parentFolderId].append(&folder);
        }
    }
    return children;
}

// The height of a branch, or none when it loops or holds a folder of the sibling program.
std::optional<int> branchHeight(const KorvaneFolder &folder,
    const QHash<QString, QList<const KorvaneFolder *>> &children, QSet<QString> &seen)
{
    if (seen.contains(folder.id) || viewerGridTarnelManaged(folder)) {
        return std::nullopt;
    }
    // `seen` is also a result: after a successful run it holds the ids of the whole branch, which
    // the folder drop uses to refuse a target inside it.
    seen.insert(folder.id);
    // A folder without children has height 1; one whose child has a child of its own gets 1 + 2 =
    // 3.
    int height = 1;
    for (const KorvaneFolder *child : children.value(folder.id)) {
        const std::optional<int> below = branchHeight(*child, children, seen);
        if (!below) {
            return std::nullopt;
        }
        height = std::max(height, 1 + *below);
    }
    return height;
}

} // namespace

bool viewerGridTarnelManaged(const KorvaneFolder &folder)
{
    return folder.structureManaged || folder.origin() == KorvaneFolderOrigin::tarnel;
}

bool viewerGridLocalFolderBranch(const ViewerProjectPackage &package, const KorvaneFolder &folder)
{
    const auto children = childrenByParent(package);
    QSet<QString> seen;
    QList<const KorvaneFolder *> stack{ &folder };
    while (!stack.isEmpty()) {
        const KorvaneFolder *next = stack.takeLast();
        // An id met twice means a loop or a repeated folder. One unfit descendant refuses the
        // whole branch, however deep it lies.
        if (seen.contains(next->id) || next->projectId != package.project.id || next->isProjectRoot
            || viewerGridTarnelManaged(*next)) {
            return false;
        }
        seen.insert(next->id);
        const QList<const KorvaneFolder *> below = children.value(next->id);
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            stack.append(*it);
        }
    }
    return true;
}

bool viewerGridCanDragFolder(const ViewerGridDropContext &context, const KorvaneFolder &folder)
{
    // The package pointer is tested first because the last term dereferences it.
    return context.package && !context.busy && context.canMoveCaptures && context.canEditFolders
        && viewerGridLocalFolderBranch(*context.package, folder);
}

bool viewerGridCanDropPhotos(const ViewerGridDropContext &context, const ViewerPhotoDrag &drag,
    const std::optional<QString> &destination)
{
    if (!context.package || context.busy || !context.canMoveCaptures || drag.scope != context.scope
        || drag.ids.isEmpty()) {
        return false;
    }
    bool changes = false;
    for (const QString &id : drag.ids) {
        const ViewerCapture *capture = context.package->captureById(id);
        if (!capture) {
            return false;
        }
        // The loop goes on after the first change is found, so that a later unknown id still
        // refuses the whole drag. Two photos dropped on the folder that already holds one of them
        // are accepted, because the other would move.
        changes = changes
            || (destination ? capture->capture.folderId != destination
                            : !context.rootCaptureIds.contains(id));
    }
    return changes;
}

bool viewerGridCanDropFolder(const ViewerGridDropContext &context, const ViewerFolderDrag &drag,
    const std::optional<QString> &rawDestination)
{
    if (!context.package || drag.scope != context.scope) {
        return false;
    }
    const ViewerProjectPackage &package = *context.package;
    const auto byId = foldersById(package);
    const KorvaneFolder *folder = byId.value(drag.folderId);
    if (!folder || !viewerGridCanDragFolder(context, *folder)) {
        return false;
    }
    std::optional<QString> destination = rawDestination;
    if (destination) {
        const KorvaneFolder *target = byId.value(*destination);
        if (!target || target->projectId != package.project.id) {
            return false;
        }
        // The project root and an empty destination both mean the top level. Folding them into one
        // value, here and for the current parent below, lets the comparison catch a drop that
        // changes nothing: a folder under the root, dropped on the root, compares none with none.
        if (target->isProjectRoot) {
            destination.reset();
        }
    }
    std::optional<QString> parent = folder->parentFolderId;
    if (parent && byId.contains(*parent) && byId.value(*parent)->isProjectRoot) {
        parent.reset();
    }
    if (destination == drag.folderId || destination == parent) {
        return false;
    }
    QSet<QString> branch;
    const std::optional<int> height = branchHeight(*folder, childrenByParent(package), branch);
    if (!height || (destination && branch.contains(*destination))) {
        return false;
    }
    // Counts the levels from the destination up, the root left out. A destination on level 2 gives
    // 2, so a branch of height 2 fits with 4 and one of height 3 is refused with 5. At the top
    // level the depth stays 0.
    int depth = 0;
    QSet<QString> walked;
    for (std::optional<QString> at = destination; at;) {
        const KorvaneFolder *step = byId.value(*at);
        // A missing ancestor leaves the depth unknown, and a repeated one would keep the walk
        // going forever.
        if (!step || walked.contains(*at)) {
            return false;
        }
        if (step->isProjectRoot) {
            break;
        }
        walked.insert(*at);
        depth += 1;
        at = step->parentFolderId;
    }
    return depth + *height <= kMaximumFolderDepth;
}

bool viewerGridCanDropContents(const ViewerGridDropContext &context, const ViewerGridDragData &data,
    const std::optional<QString> &destination)
{
    if (const auto *photos = std::get_if<ViewerPhotoDrag>(&data)) {
        return viewerGridCanDropPhotos(context, *photos, destination);
    }
    if (const auto *folder = std::get_if<ViewerFolderDrag>(&data)) {
        return viewerGridCanDropFolder(context, *folder, destination);
    }
    return false;
}

std::optional<QString> viewerGridFolderDestination(
    const ViewerProjectPackage &package, const std::optional<QString> &folderId)
{
    if (folderId) {
        for (const KorvaneFolder &folder : package.folders) {
            // Only the root's id becomes none; an id the package does not hold is returned
            // unchanged.
            if (folder.id == *folderId && folder.isProjectRoot) {
                return std::nullopt;
            }
        }
    }
    return folderId;
}

bool viewerGridHasRoomForFolders(const ViewerProjectPackage &package)
{
    return package.folders.size() < kMaximumFolders;
}

bool viewerGridCanCreateUnder(const ViewerProjectPackage &package, const KorvaneFolder &folder)
{
    const auto byId = foldersById(package);
    // The count starts with the folder itself and takes in the root. For root, A, B it is 3 and B
    // may get a subfolder; for C below B it is 4 and the answer is no.
    int count = 1;
    QSet<QString> reached{ folder.id };
    for (std::optional<QString> parent = folder.parentFolderId; parent;) {
        const KorvaneFolder *step = byId.value(*parent);
        if (!step || reached.contains(*parent)) {
            return false;
        }
        reached.insert(*parent);
        count += 1;
        parent = step->parentFolderId;
    }
    return count < kMaximumFolderDepth && viewerGridHasRoomForFolders(package);
}

} // namespace korvane
