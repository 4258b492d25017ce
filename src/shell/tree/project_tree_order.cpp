/*
 * Works out the order and nesting of the project tree from one package, which it reads and does
 * not change. Comparers return a negative, zero or positive number, and list methods filter copies
 * out of the package and sort them with those comparers. Floor visibility has a single path: a
 * capture's floor id is first matched against the project's floor levels, and that result is
 * compared with the filter. Nesting rests on promotion, which picks the spaces shown within their
 * folder's own node; a capture's container ids must agree with it, so they are computed from the
 * same methods.
 */
#include "shell/tree/project_tree_order.h"

#include "shell/settings/viewer_capture_order.h"

#include <algorithm>

namespace korvane {

namespace {

// Reduces a difference to -1, 0 or 1; 3 - 7 gives -1. The parameter is 64 bits wide because
// differences of microsecond times go through here: 5000 seconds are already 5,000,000,000, too
// much for a 32-bit int.
int orderSign(qint64 value)
{
    return (value > 0) - (value < 0);
}

// Adapts a three-way comparer to the less-than form the standard sort expects. The sort is stable,
// so items that compare equal keep the order they had in the package.
template <typename Item, typename Compare>
void sortBy(QList<Item> &items, Compare compare)
{
    std::stable_sort(items.begin(), items.end(),
        [&](const Item &a, const Item &b) { return compare(a, b) < 0; });
}

} // namespace

// The archive is a single node with a fixed id. Folder and space ids get a prefix, so a folder and
// a space that share the id "a1" still yield two different nodes, "folder-a1" and "space-a1".
QString ProjectTreeNodeIds::archive()
{
    return QStringLiteral("archive");
}

QString ProjectTreeNodeIds::folder(const QString &folderId)
{
    return QStringLiteral("folder-") + folderId;
}

QString ProjectTreeNodeIds::space(const QString &spaceId)
{
    return QStringLiteral("space-") + spaceId;
}

// Only outer whitespace is removed: " Dnevna Soba " becomes "dnevna soba", while a doubled space
// between the words would stay and prevent a match.
QString normalizedTreeName(const QString &name)
{
    return name.trimmed().toLower();
}

// Keeps a reference to the package, not a copy, so the package must outlive this object. Changes
// made to it show up in the next call.
ProjectTreeOrder::ProjectTreeOrder(const ViewerProjectPackage &package, ViewerCaptureSort sort)
    : m_package(package)
    , m_sort(sort)
{
}

int ProjectTreeOrder::compareSpaces(const KorvaneSpace &a, const KorvaneSpace &b)
{
    if (const int byOrder = orderSign(a.sortOrder - b.sortOrder)) {
        return byOrder;
    }
    return a.name.toLower().compare(b.name.toLower());
}

int ProjectTreeOrder::compareSpacesForView(const KorvaneSpace &a, const KorvaneSpace &b) const
{
    switch (m_sort) {
    case ViewerCaptureSort::nameAscending:
    case ViewerCaptureSort::nameDescending:
        return ViewerCaptureSortLabel::compare(
            m_sort, a, b, [](const KorvaneSpace &s) { return s.createdAt; },
            [](const KorvaneSpace &s) { return s.id; },
            [](const KorvaneSpace &s) { return s.name; },
            [](const KorvaneSpace &s) { return s.sortOrder; });
    case ViewerCaptureSort::capturedNewestFirst:
    case ViewerCaptureSort::capturedOldestFirst: {
        const std::optional<Instant> timeA = representativeCaptureTime(a.id);
        const std::optional<Instant> timeB = representativeCaptureTime(b.id);
        // When just one space has captures it goes first under both time sorts, so the direction
        // of the sort does not move empty spaces to the top.
        if (timeA.has_value() != timeB.has_value()) {
            return timeA ? -1 : 1;
        }
        if (timeA) {
            const qint64 aMicros = timeA->microsecondsSinceEpoch;
            const qint64 bMicros = timeB->microsecondsSinceEpoch;
            // Swapping the operands reverses the direction. With a at 100 and b at 300, newest
            // first gives sign(200) = 1 and puts b first; oldest first gives sign(-200) = -1 and
            // puts a first.
            const int byTime = m_sort == ViewerCaptureSort::capturedNewestFirst
                ? orderSign(bMicros - aMicros)
                : orderSign(aMicros - bMicros);
            if (byTime) {
                return byTime;
            }
        }
        // Reached when both times are equal or both spaces have no captures; sort order and name
        // then decide.
        return compareSpaces(a, b);
    }
    case ViewerCaptureSort::packageOrder:
        break;
    }
    return compareSpaces(a, b);
}

// Scans the whole package for the space's latest capture under newest-first and its earliest under
// any other sort: times 100, 300 and 200 give 300 or 100. Archived captures and those hidden by
// the floor filter count too, so filtering does not reorder the spaces. The result is none for a
// space without captures.
std::optional<Instant> ProjectTreeOrder::representativeCaptureTime(const QString &spaceId) const
{
    const bool newest = m_sort == ViewerCaptureSort::capturedNewestFirst;
    std::optional<Instant> chosen;
    for (const ViewerCapture &entry : m_package.captures) {
        if (entry.capture.spaceId != spaceId) {
            continue;
        }
        const qint64 micros = entry.capture.createdAt.microsecondsSinceEpoch;
        if (!chosen
            || (newest ? micros > chosen->microsecondsSinceEpoch
                       : micros < chosen->microsecondsSinceEpoch)) {
            chosen = entry.capture.createdAt;
        }
    }
    return chosen;
}

int ProjectTreeOrder::compareFolders(const KorvaneFolder &a, const KorvaneFolder &b) const
{
    if (a.isProjectRoot != b.isProjectRoot) {
        return a.isProjectRoot ? -1 : 1;
    }
    if (a.structureManaged != b.structureManaged) {
        return a.structureManaged ? -1 : 1;
    }
    // Both folders have the same `structureManaged` value by now, so testing one is enough.
    // Managed folders ignore the chosen capture sort: sort orders 2 and 5 give -1 under each of
    // them.
    if (a.structureManaged) {
        return orderSign(a.sortOrder - b.sortOrder);
    }
    return ViewerCaptureSortLabel::compare(
        m_sort, a, b, [](const KorvaneFolder &f) { return f.createdAt; },
        [](const KorvaneFolder &f) { return f.id; }, [](const KorvaneFolder &f) { return f.name; },
        [](const KorvaneFolder &f) { return f.sortOrder; });
}

// The pointer refers into the package's own list and is valid only until that list changes. An
// unknown id gives null, which callers have to handle.
const KorvaneFolder *ProjectTreeOrder::folderById(const QString &folderId) const
{
    for (const KorvaneFolder &folder : m_package.folders) {
        if (folder.id == folderId) {
            return &folder;
        }
    }
    return nullptr;
}

// Should several folders qualify, a managed one wins over an unmanaged one, then the usual folder
// order decides. The result is null if there is no such folder and otherwise points into the
// package.
const KorvaneFolder *ProjectTreeOrder::rootFolder() const
{
    QList<const KorvaneFolder *> roots;
    for (const KorvaneFolder &folder : m_package.folders) {
        if (!folder.parentFolderId && folder.isProjectRoot) {
            roots.append(&folder);
        }
    }
    std::stable_sort(roots.begin(), roots.end(),
        [this](const auto *a, const auto *b) { return compareFolders(*a, *b) < 0; });
    return roots.isEmpty() ? nullptr : roots.first();
}

QList<KorvaneFolder> ProjectTreeOrder::topLevelFolders() const
{
    QList<KorvaneFolder> folders;
    for (const KorvaneFolder &folder : m_package.folders) {
        if (!folder.parentFolderId && !folder.isProjectRoot) {
            folders.append(folder);
        }
    }
    sortBy(folders, [this](const auto &a, const auto &b) { return compareFolders(a, b); });
    return folders;
}

QList<KorvaneFolder> ProjectTreeOrder::childFolders(const QString &folderId) const
{
    QList<KorvaneFolder> folders;
    for (const KorvaneFolder &folder : m_package.folders) {
        // A folder without a parent id never matches, whatever `folderId` is, because an empty
        // optional is unequal to every string.
        if (folder.parentFolderId == folderId) {
            folders.append(folder);
        }
    }
    sortBy(folders, [this](const auto &a, const auto &b) { return compareFolders(a, b); });
    return folders;
}

QList<KorvaneSpace> ProjectTreeOrder::spacesInFolder(const KorvaneFolder &folder) const
{
    QList<KorvaneSpace> spaces;
    for (const KorvaneSpace &space : m_package.spaces) {
        if (space.folderId == folder.id) {
            spaces.append(space);
        }
    }
    sortBy(spaces, [this](const auto &a, const auto &b) { return compareSpacesForView(a, b); });
    return spaces;
}

// Expects the spaces of this very folder, as spacesInFolder returns them, and does not check that
// they belong to it. The result may hold several spaces, or none when no name matches.
QList<KorvaneSpace> ProjectTreeOrder::promotedSpacesForFolder(
    const KorvaneFolder &folder, const QList<KorvaneSpace> &orderedSpaces) const
{
    if (orderedSpaces.isEmpty()) {
        return {};
    }
    // A lone space stands for its folder whatever it is called. The root is excepted: even a
    // single space there must bear the project's name to be merged.
    if (orderedSpaces.size() == 1 && !folder.isProjectRoot) {
        return orderedSpaces;
    }
    const QString wanted =
        normalizedTreeName(folder.isProjectRoot ? m_package.project.name : folder.name);
    QList<KorvaneSpace> promoted;
    for (const KorvaneSpace &space : orderedSpaces) {
        if (normalizedTreeName(space.name) == wanted) {
            promoted.append(space);
        }
    }
    // The oldest space comes first whatever the capture sort, with the id settling equal times, so
    // changing the sort does not change which promoted space leads.
    sortBy(promoted, [](const KorvaneSpace &a, const KorvaneSpace &b) {
        if (const int byTime = orderSign(
                a.createdAt.microsecondsSinceEpoch - b.createdAt.microsecondsSinceEpoch)) {
            return byTime;
        }
        return a.id.compare(b.id);
    });
    return promoted;
}

QList<KorvaneFloorLevel> ProjectTreeOrder::floorLevels() const
{
    QList<KorvaneFloorLevel> levels = m_package.project.floorLevels;
    sortBy(levels, [](const KorvaneFloorLevel &a, const KorvaneFloorLevel &b) {
        if (const int byOrder = orderSign(a.sortOrder - b.sortOrder)) {
            return byOrder;
        }
        return a.name.toLower().compare(b.name.toLower());
    });
    return levels;
}

// A floor id that the project does not list counts as no floor: with levels "f1" and "f2", a
// capture on "f9" gives none, just like one without a floor id.
std::optional<QString> ProjectTreeOrder::definedFloorId(const KorvaneCapture &capture) const
{
    if (!capture.floorLevelId) {
        return std::nullopt;
    }
    for (const KorvaneFloorLevel &level : m_package.project.floorLevels) {
        if (level.id == *capture.floorLevelId) {
            return level.id;
        }
    }
    return std::nullopt;
}

bool ProjectTreeOrder::captureIsVisible(
    const KorvaneCapture &capture, const ProjectTreeFloorFilter &filter) const
{
    // A project without floor levels shows everything, even if the filter still names a floor that
    // would match no capture.
    if (m_package.project.floorLevels.isEmpty() || filter.showAllFloors) {
        return true;
    }
    // Compares two optionals, so with no floor selected the captures without a defined floor are
    // the ones that match.
    return definedFloorId(capture) == filter.selectedFloorId;
}

QStringList ProjectTreeOrder::captureContainerIds(
    const KorvaneCapture &capture, const QSet<QString> &archivedCaptureIds) const
{
    if (archivedCaptureIds.contains(capture.id)) {
        return { ProjectTreeNodeIds::archive() };
    }
    QStringList ids;
    const KorvaneFolder *captureFolder = folderById(capture.folderId.value_or(QString()));
    QSet<QString> visited;
    // Climbs from the capture's folder towards the top and puts each id in front, which leaves the
    // outermost first. `visited` ends the walk if parent links form a loop, which would otherwise
    // never finish. The root folder adds no id.
    for (const KorvaneFolder *folder = captureFolder; folder && !visited.contains(folder->id);
         folder = folderById(folder->parentFolderId.value_or(QString()))) {
        visited.insert(folder->id);
        if (!folder->isProjectRoot) {
            ids.prepend(ProjectTreeNodeIds::folder(folder->id));
        }
    }
    // A space merged into its folder has no node of its own, so the folder ids are the whole path.
    // For folder B inside A and space s1, the result is "folder-A", "folder-B" if s1 is promoted,
    // and "space-s1" is appended if not.
    if (captureFolder && capture.spaceId) {
        const QList<KorvaneSpace> promoted =
            promotedSpacesForFolder(*captureFolder, spacesInFolder(*captureFolder));
        const bool merged = std::any_of(promoted.begin(), promoted.end(),
            [&](const KorvaneSpace &space) { return space.id == *capture.spaceId; });
        if (merged) {
            return ids;
        }
    }
    if (capture.spaceId) {
        ids.append(ProjectTreeNodeIds::space(*capture.spaceId));
    }
    return ids;
}

void ProjectTreeOrder::sortCaptures(QList<ViewerCapture> &captures) const
{
    sortBy(captures, [this](const ViewerCapture &a, const ViewerCapture &b) {
        return compareViewerCapturesForView(a, b, m_sort);
    });
}

QList<ViewerCapture> ProjectTreeOrder::visibleCapturesInSpace(const QString &spaceId,
    const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const
{
    QList<ViewerCapture> captures;
    for (const ViewerCapture &entry : m_package.captures) {
        if (entry.capture.spaceId == spaceId && !archivedCaptureIds.contains(entry.capture.id)
            && captureIsVisible(entry.capture, filter)) {
            captures.append(entry);
        }
    }
    sortCaptures(captures);
    return captures;
}

// Selects from the package's captures, so an archived id that the package does not contain adds
// nothing. Spaces and folders play no part here.
QList<ViewerCapture> ProjectTreeOrder::visibleArchivedCaptures(
    const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const
{
    QList<ViewerCapture> captures;
    for (const ViewerCapture &entry : m_package.captures) {
        if (archivedCaptureIds.contains(entry.capture.id)
            && captureIsVisible(entry.capture, filter)) {
            captures.append(entry);
        }
    }
    sortCaptures(captures);
    return captures;
}

std::optional<ViewerCapture> ProjectTreeOrder::floorPlanOverview(
    const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const
{
    QList<ViewerCapture> plans;
    for (const ViewerCapture &entry : m_package.captures) {
        if (entry.capture.kind == KorvaneCaptureKind::floorPlan
            && !archivedCaptureIds.contains(entry.capture.id)
            && captureIsVisible(entry.capture, filter)) {
            plans.append(entry);
        }
    }
    sortCaptures(plans);
    // The leading plan depends on the capture sort, so changing the sort can change which one is
    // returned.
    return plans.isEmpty() ? std::nullopt : std::optional(plans.first());
}

// Uses the same floor lookup as the filter, so a capture whose floor id the project does not list
// makes this true. Without captures it is false.
bool ProjectTreeOrder::hasCaptureWithoutFloor() const
{
    return std::any_of(m_package.captures.begin(), m_package.captures.end(),
        [this](const ViewerCapture &entry) { return !definedFloorId(entry.capture); });
}

} // namespace korvane
