/*
 * Turns the package's flat lists of folders and captures into a sorted tree and answers the grid's
 * questions about it: finding a node, listing the ids of a branch, listing the ids in view.
 * Indexing first files captures under their folders, then links the folders bottom up, and last
 * sorts the levels and counts the branches. The tree holds copies, so it does not depend on the
 * package afterwards. The listings follow the order stored in the tree and do not sort again.
 */
#include "library/viewer_grid_folder_index.h"

#include "library/name_order/viewer_name_order.h"
#include "shell/settings/viewer_capture_order.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int kIndentStep = 12;
constexpr int kMaximumIndentLevels = 4;

void sortCaptures(QList<ViewerCapture> &captures, ViewerCaptureSort sort)
{
    // The sort is stable, so captures that compare equal keep their package order; the same holds
    // for folders below.
    std::stable_sort(
        captures.begin(), captures.end(), [sort](const ViewerCapture &a, const ViewerCapture &b) {
            return compareViewerCapturesForView(a, b, sort) < 0;
        });
}

void sortFolders(QList<ViewerGridFolder> &folders, ViewerCaptureSort sort)
{
    std::stable_sort(folders.begin(), folders.end(),
        [sort](const ViewerGridFolder &a, const ViewerGridFolder &b) {
            return compareViewerGridFolders(a.folder, b.folder, sort) < 0;
        });
}

// Sorts the children depth first and counts the branch.
void finish(ViewerGridFolder &node, ViewerCaptureSort sort, QSet<QString> &shown)
{
    // Only nodes reached from the top level get here, so folders left out because of a loop are
    // missing from the set too.
    shown.insert(node.folder.id);
    sortFolders(node.children, sort);
    node.count = int(node.captures.size());
    for (ViewerGridFolder &child : node.children) {
        // The child has to be finished first, because its count is complete only then. With 2 own
        // captures and children counting 3 and 4 the node ends at 9.
        finish(child, sort, shown);
        node.count += child.count;
    }
}

// Moves the nodes under their parents: a node is placed once every node below it is placed,
// so the tree is built from plain values. Nodes on a loop never become placeable.
QList<ViewerGridFolder> assemble(QHash<QString, ViewerGridFolder> nodes,
    const QList<QString> &order, const QHash<QString, QString> &parentOf)
{
    // Holds how many direct children each folder still waits for. In a chain A, B, C with C
    // lowest, A and B start at 1 and C has no entry, so C is placed first, then B, then A.
    QHash<QString, int> pendingChildren;
    for (const QString &id : order) {
        if (parentOf.contains(id)) {
            pendingChildren[parentOf.value(id)] += 1;
        }
    }
    QList<QString> ready;
    for (const QString &id : order) {
        if (pendingChildren.value(id) == 0) {
            ready.append(id);
        }
    }
    // Children are appended in package order: the placing order is only a build order.
    QHash<QString, QList<QString>> childOrder;
    for (const QString &id : order) {
        if (parentOf.contains(id)) {
            childOrder[parentOf.value(id)].append(id);
        }
    }
    QHash<QString, ViewerGridFolder> placed;
    QList<ViewerGridFolder> topLevel;
    while (!ready.isEmpty()) {
        const QString id = ready.takeFirst();
        ViewerGridFolder node = nodes.take(id);
        // All children are in `placed` by now, since a node becomes ready only when its last child
        // is. Taking them out moves each branch to one place in the tree.
        for (const QString &childId : childOrder.value(id)) {
            node.children.append(placed.take(childId));
        }
        if (!parentOf.contains(id)) {
            topLevel.append(node);
            continue;
        }
        const QString parent = parentOf.value(id);
        placed.insert(id, node);
        // Two folders that are each other's parent both wait at 1 and never become ready. A branch
        // hanging below them stays behind in `placed` and is left out with them.
        if (--pendingChildren[parent] == 0) {
            ready.append(parent);
        }
    }
    // Keep the package order of the top level before sorting.
    QHash<QString, qsizetype> position;
    // Nodes reach the top level in build order: a folder without children gets there before an
    // earlier one that waits for its own. Package order is restored so that the caller's stable
    // sort breaks ties by it.
    for (qsizetype i = 0; i < order.size(); ++i) {
        position.insert(order.at(i), i);
    }
    std::stable_sort(topLevel.begin(), topLevel.end(),
        [&](const ViewerGridFolder &a, const ViewerGridFolder &b) {
            return position.value(a.folder.id) < position.value(b.folder.id);
        });
    return topLevel;
}

} // namespace

const ViewerGridFolder *ViewerGridFolderIndex::find(const QString &folderId) const
{
    QList<const ViewerGridFolder *> stack;
    // Pushed in reverse so that the first folder is popped first, which gives a depth-first walk
    // in view order. The pointer returned leads into this index and is valid only while the index
    // lives unchanged.
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        stack.append(&folders.at(i));
    }
    while (!stack.isEmpty()) {
        const ViewerGridFolder *node = stack.takeLast();
        if (node->folder.id == folderId) {
            return node;
        }
        for (qsizetype i = node->children.size() - 1; i >= 0; --i) {
            stack.append(&node->children.at(i));
        }
    }
    return nullptr;
}

int compareViewerGridFolders(const KorvaneFolder &a, const KorvaneFolder &b, ViewerCaptureSort sort)
{
    // Managed folders go ahead whatever the chosen sort: one with sort order 7 still precedes an
    // unmanaged one with 1. Two managed folders with equal sort order fall through to the capture
    // sort.
    if (a.structureManaged != b.structureManaged) {
        return a.structureManaged ? -1 : 1;
    }
    if (a.structureManaged && a.sortOrder != b.sortOrder) {
        return a.sortOrder < b.sortOrder ? -1 : 1;
    }
    return ViewerCaptureSortLabel::compare(
        sort, a, b, [](const KorvaneFolder &f) { return f.createdAt; },
        [](const KorvaneFolder &f) { return f.id; }, [](const KorvaneFolder &f) { return f.name; },
        [](const KorvaneFolder &f) { return f.sortOrder; });
}

ViewerGridFolderIndex indexViewerGridPackage(
    const ViewerProjectPackage &package, ViewerCaptureSort sort)
{
    QHash<QString, ViewerGridFolder> nodes;
    QList<QString> order;
    for (const KorvaneFolder &folder : package.folders) {
        // The project root gets no node, which makes its children top-level further down. Of
        // folders sharing an id, the first one counts.
        if (folder.isProjectRoot || nodes.contains(folder.id)) {
            continue;
        }
        nodes.insert(folder.id, ViewerGridFolder{ .folder = folder });
        order.append(folder.id);
    }
    ViewerGridFolderIndex index;
    for (const ViewerCapture &capture : package.captures) {
        const std::optional<QString> &folderId = capture.capture.folderId;
        // Captures without a folder, filed under the project root or naming a folder the package
        // does not hold go to the root list.
        if (folderId && nodes.contains(*folderId)) {
            nodes[*folderId].captures.append(capture);
        } else {
            index.rootCaptures.append(capture);
        }
    }
    QHash<QString, QString> parentOf;
    for (const QString &id : std::as_const(order)) {
        ViewerGridFolder &node = nodes[id];
        // Captures are sorted before the nodes are handed over, because `assemble` works on its
        // own copy and `finish` sorts only subfolders.
        sortCaptures(node.captures, sort);
        const std::optional<QString> &parent = node.folder.parentFolderId;
        if (parent && nodes.contains(*parent)) {
            parentOf.insert(id, *parent);
        }
    }
    index.folders = assemble(nodes, order, parentOf);
    // The top level is sorted here, since `finish` orders only the children of the node it is
    // given.
    sortFolders(index.folders, sort);
    for (ViewerGridFolder &node : index.folders) {
        finish(node, sort, index.shownFolderIds);
    }
    sortCaptures(index.rootCaptures, sort);
    return index;
}

ViewerCaptureIdSet viewerGridFolderCaptureIds(const ViewerGridFolder &node)
{
    ViewerCaptureIdSet ids;
    for (const ViewerCapture &capture : node.captures) {
        ids.append(capture.capture.id);
    }
    for (const ViewerGridFolder &child : node.children) {
        ids.append(viewerGridFolderCaptureIds(child));
    }
    return ids;
}

QString viewerGridPackageScope(const ViewerProjectPackage &package)
{
    // A change in any one part gives another scope, so a drag begun under the old scope no longer
    // matches in the drop rules.
    return package.project.id + u'|' + package.path + u'|' + package.sha256;
}

int viewerGridIndent(int depth)
{
    // Depth 3 gives 36; depth 6 is held at level 4 and gives 48; a negative depth gives 0.
    return kIndentStep * std::clamp(depth, 0, kMaximumIndentLevels);
}

namespace {

void appendExpanded(
    const ViewerGridFolder &node, const QSet<QString> &expanded, ViewerCaptureIdSet &ids)
{
    // The walk stops at a collapsed folder even when a folder below it is still in the expanded
    // set, as nothing under it is in view.
    if (!expanded.contains(node.folder.id)) {
        return;
    }
    for (const ViewerCapture &capture : node.captures) {
        ids.append(capture.capture.id);
    }
    for (const ViewerGridFolder &child : node.children) {
        appendExpanded(child, expanded, ids);
    }
}

} // namespace

ViewerCaptureIdSet viewerGridVisibleIds(const ViewerGridFolderIndex &index,
    ViewerFolderLayout layout, const ViewerGridFolder *cardFolder,
    const QSet<QString> &expandedFolderIds)
{
    ViewerCaptureIdSet ids;
    // `cardFolder` counts only in the cards layout, where null means the top level. Captures in
    // subfolders are not listed there, since those folders appear as cards.
    const QList<ViewerCapture> &first = layout == ViewerFolderLayout::cards && cardFolder
        ? cardFolder->captures
        : index.rootCaptures;
    for (const ViewerCapture &capture : first) {
        ids.append(capture.capture.id);
    }
    if (layout == ViewerFolderLayout::sections) {
        for (const ViewerGridFolder &node : index.folders) {
            appendExpanded(node, expandedFolderIds, ids);
        }
    }
    return ids;
}

} // namespace korvane
