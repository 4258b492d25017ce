/*
 * Shared lookups and checks over a project's flat folder list, where the tree exists only through
 * parent ids. Folder levels are decided by levelParent, which treats the project root as no
 * parent, and levelFolders gathers siblings by it for uses such as nextSortOrder. Functions that
 * check input throw through refuse, and the lists passed in are never changed.
 */
#include "floorplans/structure/structure_rules_p.h"

#include "base/text.h"
#include "floorplans/structure/structure_texts.h"

#include <algorithm>

namespace korvane::structureRules {

namespace {

// The longest folder name, in UTF-16 units after trimming.
constexpr qsizetype kMaxFolderName = 80;

} // namespace

// The result points into the caller's list, so it is valid only while that list lives unchanged;
// null means no such id.
const KorvaneFolder *folderById(const QList<KorvaneFolder> &folders, const QString &id)
{
    for (const KorvaneFolder &folder : folders) {
        if (folder.id == id) {
            return &folder;
        }
    }
    return nullptr;
}

const KorvaneFolder *projectRoot(const QList<KorvaneFolder> &folders)
{
    for (const KorvaneFolder &folder : folders) {
        if (folder.isProjectRoot) {
            return &folder;
        }
    }
    return nullptr;
}

std::optional<QString> levelParent(const KorvaneFolder &folder, const QList<KorvaneFolder> &folders)
{
    if (!folder.parentFolderId) {
        return std::nullopt;
    }
    // A parent id that matches no folder is returned as it stands, so such a folder does not count
    // as top-level.
    const KorvaneFolder *parent = folderById(folders, *folder.parentFolderId);
    if (parent && parent->isProjectRoot) {
        return std::nullopt;
    }
    return folder.parentFolderId;
}

QString nameKey(const QString &name)
{
    return trimmedText(name).toLower();
}

bool isSiblingManaged(const KorvaneFolder &folder)
{
    return folder.structureManaged || folder.origin() == KorvaneFolderOrigin::tarnel;
}

QList<const KorvaneFolder *> levelFolders(const QList<KorvaneFolder> &folders,
    const std::optional<QString> &parent, const std::optional<QString> &exceptId)
{
    QList<const KorvaneFolder *> level;
    for (const KorvaneFolder &folder : folders) {
        if (folder.isProjectRoot || (exceptId && folder.id == *exceptId)) {
            continue;
        }
        // Two absent parents compare equal, which selects the top level. Passing the root's own id
        // finds nothing, because levelParent never returns it.
        if (levelParent(folder, folders) == parent) {
            level << &folder;
        }
    }
    return level;
}

qint64 nextSortOrder(const QList<const KorvaneFolder *> &level)
{
    if (level.isEmpty()) {
        return 0;
    }
    // Gaps are not filled: orders 0, 4 and 2 give 5. The empty check above keeps the dereference
    // below valid.
    const auto highest = std::max_element(level.begin(), level.end(),
        [](const KorvaneFolder *a, const KorvaneFolder *b) { return a->sortOrder < b->sortOrder; });
    return (*highest)->sortOrder + 1;
}

QString checkedFolderName(const QString &name)
{
    const QString trimmed = trimmedText(name);
    // Length is measured after trimming, so surrounding blanks never cause a refusal.
    if (trimmed.isEmpty() || textLength(trimmed) > kMaxFolderName) {
        refuse(structureTexts::folderName);
    }
    return trimmed;
}

QList<ViewerCapture> unlinkRemovedCaptures(
    const QList<ViewerCapture> &remaining, const QSet<QString> &removedIds, const Instant &now)
{
    QList<ViewerCapture> result;
    result.reserve(remaining.size());
    for (const ViewerCapture &opened : remaining) {
        const MeasurementDocument &document = opened.capture.document;
        std::vector<SketchMarker> markers = document.markers;
        bool changed = false;
        for (SketchMarker &marker : markers) {
            if (marker.targetCaptureId && removedIds.contains(*marker.targetCaptureId)) {
                // The symbol and the target change together, so no marker keeps a link symbol
                // without a target.
                marker = marker.copyWith(
                    { .symbol = SketchMarkerSymbol::pin, .clearTargetCaptureId = true });
                changed = true;
            }
        }
        // An untouched capture passes through with its old revision and time.
        if (!changed) {
            result << opened;
            continue;
        }
        // The revision rises once per document: two dead links in revision 7 still give 8.
        const MeasurementDocument unlinked = document.copyWith(
            { .revision = document.revision + 1, .updatedAt = now, .markers = markers });
        unlinked.validate();
        ViewerCapture updated = opened;
        updated.capture = opened.capture.copyWith({ .document = unlinked, .updatedAt = now });
        result << updated;
    }
    return result;
}

} // namespace korvane::structureRules
