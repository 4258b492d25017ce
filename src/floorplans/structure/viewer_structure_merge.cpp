/*
 * Lays the sibling program's structure snapshot over the viewer's package and returns a merged
 * copy. Rooms gone from the snapshot are pruned where nothing of the viewer's remains, then each
 * snapshot room is written as a folder and a space. Limits are checked on the result, floors are
 * settled from the merged folders, and last the captures follow their space's room. Each step
 * reads the lists the previous one left, so the order matters. A refusal throws before anything is
 * returned, and the input package stays as it was.
 */
#include "floorplans/structure/viewer_structure_merge.h"

#include "base/text.h"
#include "floorplans/structure/structure_rules_p.h"
#include "floorplans/structure/structure_texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvane {

using namespace structureRules;

namespace {

// Package limits the merged structure must keep.
constexpr qsizetype kMaxCaptures = 500;
// Floors per project and the longest floor name.
constexpr qsizetype kMaxFloors = 40;
constexpr qsizetype kMaxFloorName = 60;

const QString kPreservedSuffix = QStringLiteral(" (ohranjeno)");

// The floors accepted so far, by id and by trimmed lower-case name.
struct FloorSets
{
    QSet<QString> ids;
    QSet<QString> names;

    bool nameTaken(const QString &name) const { return names.contains(nameKey(name)); }

    // Checks and records in one step; a refused floor leaves both sets unchanged. Whoever is
    // admitted first owns the name, so the order of calls decides who must give way.
    void admit(const KorvaneFloorLevel &floor)
    {
        static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        const QString trimmed = trimmedText(floor.name);
        // The names "." and ".." fit the character pattern, so they are excluded separately.
        if (!idForm.match(floor.id).hasMatch() || floor.id == u"." || floor.id == u".."
            || trimmed.isEmpty() || textLength(trimmed) > kMaxFloorName
            || control.match(trimmed).hasMatch() || floor.sortOrder < 0 || ids.contains(floor.id)
            || nameTaken(floor.name)) {
            refuse(structureTexts::invalidFloors);
        }
        ids.insert(floor.id);
        names.insert(nameKey(floor.name));
    }
};

QString withSuffix(const QString &name, const QString &suffix)
{
    // The suffix counts towards the 60. With the 12 characters of the plain suffix, a name of 48
    // fits whole, while one of 55 is cut to 48 first.
    if (textLength(name) + textLength(suffix) <= kMaxFloorName) {
        return name + suffix;
    }
    QString cut = cutText(name, kMaxFloorName - textLength(suffix));
    // The cut may fall right after a word; dropping the blanks there avoids a double space, as the
    // suffix brings its own.
    while (!cut.isEmpty() && isTrimWhitespace(cut.back().unicode())) {
        cut.chop(1);
    }
    return cut + suffix;
}

// The name a preserved floor keeps: its own, else the first free " (ohranjeno …)" form.
QString preservedName(const QString &name, const FloorSets &sets)
{
    if (!sets.nameTaken(name)) {
        return name;
    }
    QString candidate = withSuffix(name, kPreservedSuffix);
    // Numbering starts at 2 because the plain suffix is the first form. Every number gives a
    // different name, so the loop ends once it passes the taken ones.
    for (int number = 2; sets.nameTaken(candidate); ++number) {
        candidate = withSuffix(name, QStringLiteral(" (ohranjeno %1)").arg(number));
    }
    return candidate;
}

// Returns a position, or -1 when the id is absent. Adding or removing entries can make an earlier
// result stale.
qsizetype indexOfFolder(const QList<KorvaneFolder> &folders, const QString &id)
{
    for (qsizetype index = 0; index < folders.size(); ++index) {
        if (folders[index].id == id) {
            return index;
        }
    }
    return -1;
}

qsizetype indexOfSpace(const QList<KorvaneSpace> &spaces, const QString &id)
{
    for (qsizetype index = 0; index < spaces.size(); ++index) {
        if (spaces[index].id == id) {
            return index;
        }
    }
    return -1;
}

qsizetype spacesIn(const QList<KorvaneSpace> &spaces, const QString &folderId)
{
    return std::count_if(spaces.begin(), spaces.end(),
        [&folderId](const KorvaneSpace &space) { return space.folderId == folderId; });
}

// Rooms the sibling removed go with their folder only when nothing of the viewer's own
// remains in them: no photo, no notes or tags, no subfolder, no other space.
void pruneRemovedRooms(QList<KorvaneFolder> &folders, QList<KorvaneSpace> &spaces,
    const ViewerProjectPackage &package, const QSet<QString> &roomSpaceIds)
{
    // The loop walks a copy because it removes entries from the real list.
    const QList<KorvaneSpace> candidates = spaces;
    for (const KorvaneSpace &space : candidates) {
        // Skips spaces the snapshot still has, spaces whose folder is not found, and folders the
        // viewer made itself.
        const qsizetype folderIndex = indexOfFolder(folders, space.folderId);
        if (roomSpaceIds.contains(space.id) || folderIndex < 0
            || !isSiblingManaged(folders[folderIndex])) {
            continue;
        }
        const QString folderId = folders[folderIndex].id;
        const bool holdsCaptures = std::any_of(
            package.captures.begin(), package.captures.end(), [&](const ViewerCapture &opened) {
                return opened.capture.spaceId == space.id || opened.capture.folderId == folderId;
            });
        // Reads the list as pruned so far: a parent can go once its only child was removed earlier
        // in this loop, but stays if its turn came first.
        const bool hasChildren = std::any_of(folders.begin(), folders.end(),
            [&](const KorvaneFolder &folder) { return folder.parentFolderId == folderId; });
        if (holdsCaptures || !space.notes.isEmpty() || !space.tags.isEmpty() || hasChildren
            || spacesIn(spaces, folderId) != 1) {
            continue;
        }
        // The folder index is still valid here, since only the space list has changed since it was
        // found.
        spaces.removeAt(indexOfSpace(spaces, space.id));
        folders.removeAt(folderIndex);
    }
}

// One room laid over the lists: its folder (reused when its space lies alone in one) and its
// space, both rebuilt with what the sibling decides.
void applyRoom(QList<KorvaneFolder> &folders, QList<KorvaneSpace> &spaces,
    const KorvaneStructureRoom &room, const KorvaneStructureSnapshot &snapshot,
    const QString &projectId)
{
    const QString spaceId = room.effectiveSpaceId();
    const qsizetype spaceIndex = indexOfSpace(spaces, spaceId);
    // Points into the folder list, so it must not be used after that list grows; its last use is
    // before the append below.
    const KorvaneFolder *reused = nullptr;
    if (spaceIndex >= 0) {
        const QString &folderId = spaces[spaceIndex].folderId;
        // Neither the project root nor a folder holding other spaces is reused, since renaming it
        // for this room would affect more than the room.
        const qsizetype folderIndex = indexOfFolder(folders, folderId);
        if (folderIndex >= 0 && !folders[folderIndex].isProjectRoot
            && spacesIn(spaces, folderId) == 1) {
            reused = &folders[folderIndex];
        }
    }
    QString folderId;
    if (reused) {
        folderId = reused->id;
    } else {
        // Without a reusable folder the id comes from the room: room r1 gives tarnel-folder-r1, or
        // tarnel-folder-r1-room when that one exists.
        folderId = QStringLiteral("tarnel-folder-") + room.id;
        if (indexOfFolder(folders, folderId) >= 0) {
            folderId += QStringLiteral("-room");
        }
        // If the second id exists as well, it is accepted only when no other space lies in it;
        // otherwise writing the room there would take over that space's folder.
        if (indexOfFolder(folders, folderId) >= 0) {
            for (const KorvaneSpace &space : spaces) {
                if (space.folderId == folderId && space.id != spaceId) {
                    refuse(structureTexts::roomFolderTaken);
                }
            }
        }
    }
    KorvaneFolder folder;
    folder.id = folderId;
    folder.projectId = projectId;
    folder.name = room.name;
    folder.sortOrder = room.sortOrder;
    folder.floorLevelId = room.floorLevelId;
    folder.iconKey = room.iconKey;
    folder.iconSvg = room.iconSvg;
    folder.sourceRoomId = room.id;
    folder.structureManaged = true;
    // A reused folder keeps its kind, times and origin, so a folder the viewer created keeps its
    // origin although it is now managed.
    folder.kind = reused ? reused->kind : KorvaneFolderKind::standard;
    folder.createdAt = reused ? reused->createdAt : snapshot.updatedAt;
    folder.updatedAt = reused ? reused->updatedAt : snapshot.updatedAt;
    folder.storedOrigin = reused ? reused->origin() : KorvaneFolderOrigin::tarnel;
    // Searched again because the id may come from reuse or from the room; a match is replaced in
    // place and keeps its list position.
    const qsizetype folderIndex = indexOfFolder(folders, folderId);
    if (folderIndex >= 0) {
        folders[folderIndex] = folder;
    } else {
        folders << folder;
    }

    KorvaneSpace space;
    space.id = spaceId;
    space.projectId = projectId;
    space.folderId = folderId;
    space.name = room.name;
    space.sortOrder = room.sortOrder;
    space.createdAt = snapshot.updatedAt;
    space.updatedAt = snapshot.updatedAt;
    // Notes, tags and the creation time are the viewer's to keep, so they are copied over before
    // the old entry is overwritten. Name, folder and order follow the room.
    if (spaceIndex >= 0) {
        space.notes = spaces[spaceIndex].notes;
        space.tags = spaces[spaceIndex].tags;
        space.createdAt = spaces[spaceIndex].createdAt;
        spaces[spaceIndex] = space;
    } else {
        spaces << space;
    }
}

} // namespace

ViewerProjectPackage applyViewerStructure(
    const ViewerProjectPackage &package, const KorvaneStructureSnapshot &snapshot)
{
    const QString &projectId = package.project.id;
    // Checked before anything else, so a snapshot of another project can never be mixed in.
    if (snapshot.projectId != projectId) {
        refuse(structureTexts::otherProject);
    }
    QList<KorvaneFolder> folders = package.folders;
    QList<KorvaneSpace> spaces = package.spaces;
    // Collected before pruning, which must know every space the snapshot still claims.
    QSet<QString> roomSpaceIds;
    for (const KorvaneStructureRoom &room : snapshot.rooms) {
        roomSpaceIds.insert(room.effectiveSpaceId());
    }
    pruneRemovedRooms(folders, spaces, package, roomSpaceIds);
    for (const KorvaneStructureRoom &room : snapshot.rooms) {
        applyRoom(folders, spaces, room, snapshot, projectId);
    }
    // Counted after pruning and adding, so removed rooms make way for new ones: 200 folders with
    // one pruned and one added still pass.
    if (folders.size() > kMaxFolders || spaces.size() > kMaxSpaces
        || package.captures.size() > kMaxCaptures) {
        refuse(structureTexts::structureLimits);
    }
    // Takes the merged folders, which already carry the rooms' floors, but the captures as they
    // were before the update below.
    const QList<KorvaneFloorLevel> floors =
        preserveViewerFloorLevels(package, package.captures, folders, snapshot.floors);

    // The later of two rooms sharing a space id counts.
    QHash<QString, const KorvaneStructureRoom *> roomBySpace;
    for (const KorvaneStructureRoom &room : snapshot.rooms) {
        roomBySpace.insert(room.effectiveSpaceId(), &room);
    }
    QList<ViewerCapture> captures = package.captures;
    for (ViewerCapture &opened : captures) {
        const KorvaneCapture &capture = opened.capture;
        // A capture without a space, or in a space that belongs to no snapshot room, gets null
        // here and stays unchanged.
        const KorvaneStructureRoom *room =
            capture.spaceId ? roomBySpace.value(*capture.spaceId) : nullptr;
        if (!room) {
            continue;
        }
        // The index cannot be -1: applyRoom wrote a space for each room, and none is removed
        // afterwards.
        KorvaneCapture::Changes changes{
            .folderId = spaces[indexOfSpace(spaces, *capture.spaceId)].folderId,
            .roomName = room->name
        };
        // A room without a floor takes the floor off its captures as well, which needs the
        // separate clear flag.
        if (room->floorLevelId) {
            changes.floorLevelId = room->floorLevelId;
        } else {
            changes.clearFloorLevelId = true;
        }
        opened.capture = capture.copyWith(changes);
    }

    ViewerProjectPackage merged = package;
    merged.project =
        package.project.copyWith({ .name = snapshot.projectName, .floorLevels = floors });
    merged.folders = folders;
    merged.spaces = spaces;
    merged.captures = captures;
    return merged;
}

QList<KorvaneFloorLevel> preserveViewerFloorLevels(const ViewerProjectPackage &package,
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders,
    const QList<KorvaneFloorLevel> &floors)
{
    // Snapshot floors are admitted first and so keep their names; on a clash it is the viewer's
    // floor that gets renamed.
    FloorSets sets;
    QSet<QString> siblingIds;
    for (const KorvaneFloorLevel &floor : floors) {
        sets.admit(floor);
        siblingIds.insert(floor.id);
    }
    QSet<QString> used;
    for (const KorvaneFolder &folder : folders) {
        if (folder.floorLevelId) {
            used.insert(*folder.floorLevelId);
        }
    }
    for (const ViewerCapture &opened : captures) {
        if (opened.capture.floorLevelId) {
            used.insert(*opened.capture.floorLevelId);
        }
    }
    QList<KorvaneFloorLevel> result = floors;
    // Adds the viewer's floors that the snapshot lacks but a folder or capture still uses; unused
    // ones are dropped.
    for (const KorvaneFloorLevel &floor : package.project.floorLevels) {
        if (siblingIds.contains(floor.id) || !used.contains(floor.id)) {
            continue;
        }
        // The id stays the same, so existing references remain valid even when the name gains a
        // suffix.
        const KorvaneFloorLevel preserved{ floor.id, preservedName(floor.name, sets),
            floor.sortOrder };
        sets.admit(preserved);
        result << preserved;
    }
    // The second test asks whether every used id was admitted, so a folder or capture naming a
    // floor in neither list is refused. More than 40 floors gives the same refusal.
    if (result.size() > kMaxFloors || !sets.ids.contains(used)) {
        refuse(structureTexts::floorsInUse);
    }
    return result;
}

} // namespace korvane
