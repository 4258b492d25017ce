/*
 * Turns the rooms of a request into a planned set of folders and spaces, then into the overrides
 * for a new package revision. A Planner copies the package's lists, compares names and floors,
 * drops spaces of vanished rooms and places the requested rooms, while the package itself stays
 * untouched. The caller's room mappings are both input and output: planning reads and extends
 * them, and tarnelRevisionOverrides needs them in that extended state to find the captures to
 * rename. Planning takes the floors as the rooms give them, so checkTarnelRequestFloors is a
 * separate call for the caller to make beforehand.
 */
#include "bridge/service/viewer_tarnel_room_structure.h"

#include "base/text.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_request.h"
#include "floorplans/structure/viewer_structure_merge.h"
#include "model/package_format.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

// Ids of new spaces and folders come from the room id alone, so room "r1" gets "tarnel-r1" and
// "tarnel-folder-r1" on every pass. removeRooms and isReusable rebuild these ids to recognise
// them, so a changed prefix would no longer match stored data.
const QString kSpacePrefix = QStringLiteral("tarnel-");
const QString kFolderPrefix = QStringLiteral("tarnel-folder-");

[[noreturn]] void refuseStructure(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

// The pointer leads into the list itself and is valid only until that list is changed.
template <typename Record>
const Record *firstWithId(const QList<Record> &records, const QString &id)
{
    const auto found = std::find_if(
        records.begin(), records.end(), [&id](const Record &record) { return record.id == id; });
    return found == records.end() ? nullptr : &*found;
}

template <typename Record>
void removeWithId(QList<Record> &records, const QString &id)
{
    records.removeIf([&id](const Record &record) { return record.id == id; });
}

// Replaces only the first record of that id, keeping its place in the list; without such a record
// the list stays as it is.
template <typename Record>
void replaceFirst(QList<Record> &records, const Record &replacement)
{
    for (Record &record : records) {
        if (record.id == replacement.id) {
            record = replacement;
            return;
        }
    }
}

qsizetype spacesIn(const QList<KorvaneSpace> &spaces, const QString &folderId)
{
    return std::count_if(spaces.begin(), spaces.end(),
        [&folderId](const KorvaneSpace &space) { return space.folderId == folderId; });
}

bool hasSubfolder(const QList<KorvaneFolder> &folders, const QString &folderId)
{
    return std::any_of(folders.begin(), folders.end(),
        [&folderId](const KorvaneFolder &folder) { return folder.parentFolderId == folderId; });
}

// Compares the serialised form, so every field toJson writes counts, and so does the order: the
// same floors in another order are a difference.
bool floorsAreEqual(const QList<KorvaneFloorLevel> &floors, const QList<KorvaneFloorLevel> &levels)
{
    Json wanted = Json::array();
    for (const KorvaneFloorLevel &floor : floors) {
        wanted.push_back(floor.toJson());
    }
    Json stored = Json::array();
    for (const KorvaneFloorLevel &level : levels) {
        stored.push_back(level.toJson());
    }
    return writeJson(wanted) == writeJson(stored);
}

// The structure work's view of one pass.
class Planner
{
public:
    // The package, request, project id and mappings are held by reference and must outlive the
    // planner. Root folders are renamed here without setting `changed`; markChangedNames finds
    // that difference by looking at the package's own folders.
    Planner(const ViewerProjectPackage &package, const ViewerTarnelRequest &request,
        const QString &projectId, TarnelRoomMappings &mappings, const Instant &now)
        : m_package(package)
        , m_request(request)
        , m_projectId(projectId)
        , m_mappings(mappings)
        , m_now(now)
    {
        // Any version other than 1 leaves floors, icons and the managed flags of existing folders
        // alone.
        m_plan.structureVersion1 = request.structureVersion == 1;
        m_plan.floors = tarnelRequestFloors(request.rooms);
        m_plan.spaces = package.spaces;
        for (KorvaneFolder folder : package.folders) {
            if (folder.isProjectRoot && folder.name != request.projectName) {
                KorvaneFolder::Changes renamed;
                renamed.name = request.projectName;
                renamed.updatedAt = now;
                folder = folder.copyWith(renamed);
            }
            m_plan.folders.append(folder);
        }
    }

    // Assigns `changed` instead of adding to it, so it has to run before removeRooms and
    // placeRooms, which only ever set it to true.
    void markChangedNames(const QString &cloudProjectName)
    {
        const QString &name = m_request.projectName;
        if (m_plan.structureVersion1
            && !floorsAreEqual(m_plan.floors, m_package.project.floorLevels)) {
            m_plan.changed = true;
            return;
        }
        // The name lives in three places, and one stale copy is enough to need a new revision: the
        // package's project, the cloud's project entry and the root folders.
        m_plan.changed = m_package.project.name != name || cloudProjectName != name
            || std::any_of(m_package.folders.begin(), m_package.folders.end(),
                [&name](const KorvaneFolder &folder) {
                    return folder.isProjectRoot && folder.name != name;
                });
    }

    // Spaces of rooms the sibling no longer sends go with their folders when nothing else
    // lies there; the others stay and are counted.
    void removeRooms()
    {
        QSet<QString> roomIds;
        QSet<QString> wanted;
        for (const ViewerTarnelRoom &room : m_request.rooms) {
            roomIds.insert(room.id);
            const QString *mapped = tarnelMappedSpace(m_mappings, room.id);
            // A room without a mapping still claims its default id, so a space that placeRooms is
            // about to use under that id is not deleted first.
            wanted.insert(mapped ? *mapped : kSpacePrefix + room.id);
        }
        QSet<QString> removed;
        // A space shared with a room that is still sent stays. With mappings r1 to s1 and r2 to s1
        // and only r2 in the request, s1 is wanted and is not removed.
        for (const auto &[room, space] : m_mappings) {
            if (!roomIds.contains(room) && !wanted.contains(space)) {
                removed.insert(space);
            }
        }
        // Walks the package's list, not the planned one, since the loop body deletes from the
        // plan.
        for (const KorvaneSpace &space : m_package.spaces) {
            if (!removed.contains(space.id)) {
                continue;
            }
            const KorvaneFolder *folder = firstWithId(m_package.folders, space.folderId);
            // isEmptyRoom is false for a null folder, so the folder can be dereferenced in this
            // branch.
            if (isEmptyRoom(space, folder)) {
                removeWithId(m_plan.spaces, space.id);
                removeWithId(m_plan.folders, folder->id);
                m_plan.changed = true;
            } else {
                // The mapping of a vanished room is not erased, so a kept space is counted again
                // on the next pass, and a room that comes back finds its old space id.
                ++m_plan.preservedRooms;
            }
        }
    }

    // Works room by room in request order. The space pointer stays valid across updateFolder and
    // addFolder because those change only the planned folders.
    void placeRooms(bool initialNameMatching)
    {
        for (const ViewerTarnelRoom &room : m_request.rooms) {
            const QString spaceId = spaceOf(room, initialNameMatching);
            // Recorded before the next room is handled, so that name matching there sees this
            // space as taken.
            setTarnelMapping(m_mappings, room.id, spaceId);
            const KorvaneSpace *space = firstWithId(m_plan.spaces, spaceId);
            const KorvaneFolder *folder =
                space ? firstWithId(m_plan.folders, space->folderId) : nullptr;
            // Used when the space is new, its folder is gone or the folder is not reusable; in the
            // last case the space moves out into a folder of its own.
            QString folderId = kFolderPrefix + room.id;
            if (folder && isReusable(*folder, room)) {
                folderId = folder->id;
                updateFolder(*folder, room);
            } else {
                addFolder(folderId, room);
            }
            placeSpace(space, spaceId, folderId, room);
        }
    }

    // Moves the plan out, so this has to be the last call on the planner.
    ViewerTarnelStructurePlan take() { return std::move(m_plan); }

private:
    // Judges by the package as it was before this pass. Two vanished rooms sharing one folder
    // therefore both stay, as each sees two spaces there, even if nothing else is in it.
    bool isEmptyRoom(const KorvaneSpace &space, const KorvaneFolder *folder) const
    {
        if (!trimmedText(space.notes).isEmpty() || !space.tags.isEmpty() || !folder
            || folder->isProjectRoot || spacesIn(m_package.spaces, folder->id) != 1
            || hasSubfolder(m_package.folders, folder->id)) {
            return false;
        }
        return std::none_of(m_package.captures.begin(), m_package.captures.end(),
            [&](const ViewerCapture &capture) {
                // A capture may refer to the folder without naming the space, so either link keeps
                // the room.
                return capture.capture.spaceId == space.id
                    || capture.capture.folderId == folder->id;
            });
    }

    // The room's space: its mapping; on the first pass over a chosen project the one unmapped
    // space of the room's unique name; else a new one.
    QString spaceOf(const ViewerTarnelRoom &room, bool initialNameMatching) const
    {
        if (const QString *mapped = tarnelMappedSpace(m_mappings, room.id)) {
            return *mapped;
        }
        if (initialNameMatching) {
            // The room counts itself, so 1 means the name is unique in the request.
            const auto sameName = std::count_if(m_request.rooms.begin(), m_request.rooms.end(),
                [&room](const ViewerTarnelRoom &other) { return other.name == room.name; });
            QSet<QString> mappedSpaces;
            for (const auto &[mappedRoom, space] : m_mappings) {
                mappedSpaces.insert(space);
            }
            const KorvaneSpace *match = nullptr;
            int matches = 0;
            // Spaces created earlier in this pass are in the plan too, but they are already mapped
            // and so are skipped.
            for (const KorvaneSpace &space : m_plan.spaces) {
                if (space.name == room.name && !mappedSpaces.contains(space.id)) {
                    match = &space;
                    ++matches;
                }
            }
            // Ambiguity on either side means no match: two rooms "Kitchen" and one space
            // "Kitchen", or one room and two such spaces, lead to new default ids. `match` is
            // non-null here because matches is 1.
            if (sameName == 1 && matches == 1) {
                return match->id;
            }
        }
        // If a space of this id already exists, placeRooms finds it and updates it instead of
        // adding a second one.
        return kSpacePrefix + room.id;
    }

    // The folder will take the room's name and move to the top level, so it must belong to this
    // room's space alone. Root folders and folders that held several spaces in the package are
    // refused.
    bool isReusable(const KorvaneFolder &folder, const ViewerTarnelRoom &room) const
    {
        if (folder.isProjectRoot || spacesIn(m_package.spaces, folder.id) != 1) {
            return false;
        }
        // A folder with subfolders is only taken when it is known to be the room's own, by its
        // derived id or by the mark that manage left on it.
        return !hasSubfolder(m_package.folders, folder.id) || folder.id == kFolderPrefix + room.id
            || (folder.structureManaged && folder.sourceRoomId == room.id);
    }

    void updateFolder(const KorvaneFolder &folder, const ViewerTarnelRoom &room)
    {
        const bool managed = m_plan.structureVersion1;
        // An unchanged folder keeps its updatedAt and causes no new revision. Floor, icon and
        // source room are compared only when managed; otherwise a difference there would be
        // ignored by the update as well.
        const bool same = folder.name == room.name && folder.sortOrder == room.sortOrder
            && !folder.parentFolderId
            && (!managed
                || (folder.floorLevelId == room.floorLevelId && folder.iconSvg == room.iconSvg
                    && folder.iconKey == room.iconKey && folder.sourceRoomId == room.id
                    && folder.structureManaged));
        if (same) {
            return;
        }
        KorvaneFolder replacement = folder;
        // Read from the unmodified folder, so the resets below cannot influence the origin that is
        // stored.
        replacement.storedOrigin = folder.origin();
        replacement.cloudFolderId.reset();
        replacement.projectId = m_projectId;
        replacement.name = room.name;
        replacement.parentFolderId.reset();
        replacement.isProjectRoot = false;
        replacement.sortOrder = room.sortOrder;
        replacement.updatedAt = m_now;
        if (managed) {
            manage(replacement, room);
        }
        // `folder` refers to an element of this very list, which is why the changes were made on a
        // copy; after this call it shows the new values.
        replaceFirst(m_plan.folders, replacement);
        m_plan.changed = true;
    }

    void addFolder(const QString &folderId, const ViewerTarnelRoom &room)
    {
        // Reached, for example, when room r1 has lost its space but "tarnel-folder-r1" still
        // stands. Taking that folder over could mix the room with content of someone else, so the
        // whole pass fails.
        if (firstWithId(m_plan.folders, folderId)) {
            refuseStructure(ViewerTarnelBridgeFailure::invalidProject,
                u"Mapa za povezani prostor je že uporabljena. Obstoječe vsebine ni mogoče "
                u"samodejno premakniti.");
        }
        // Counts the planned folders, so those freed by removeRooms make room for new ones. A list
        // already at the limit is refused.
        if (m_plan.folders.size() >= package::kMaxFolders) {
            refuseStructure(ViewerTarnelBridgeFailure::folderLimit,
                u"Projekt Korvane lahko vsebuje največ 200 map. Za povezane prostore ni dovolj "
                u"prostora; obstoječe mape so ohranjene.");
        }
        KorvaneFolder folder;
        folder.kind = KorvaneFolderKind::standard;
        folder.id = folderId;
        folder.projectId = m_projectId;
        folder.name = room.name;
        folder.sortOrder = room.sortOrder;
        folder.createdAt = m_now;
        folder.updatedAt = m_now;
        if (m_plan.structureVersion1) {
            manage(folder, room);
        }
        m_plan.folders.append(folder);
        m_plan.changed = true;
    }

    // The source room and the flag are what isReusable reads on later passes to recognise the
    // folder even under an id not derived from the room.
    static void manage(KorvaneFolder &folder, const ViewerTarnelRoom &room)
    {
        folder.floorLevelId = room.floorLevelId;
        folder.iconKey = room.iconKey;
        folder.iconSvg = room.iconSvg;
        folder.sourceRoomId = room.id;
        folder.structureManaged = true;
    }

    void placeSpace(const KorvaneSpace *space, const QString &spaceId, const QString &folderId,
        const ViewerTarnelRoom &room)
    {
        if (space) {
            if (space->name == room.name && space->folderId == folderId
                && space->sortOrder == room.sortOrder) {
                return;
            }
            KorvaneSpace::Changes moved;
            moved.folderId = folderId;
            moved.updatedAt = m_now;
            moved.name = room.name;
            moved.sortOrder = room.sortOrder;
            // The changed copy is complete before replaceFirst touches the list that `space`
            // points into.
            replaceFirst(m_plan.spaces, space->copyWith(moved));
            m_plan.changed = true;
            return;
        }
        // Also reached when a mapping names a space that no longer exists; it is then created
        // again under the mapped id, so the mapping stays true.
        KorvaneSpace created;
        created.id = spaceId;
        created.projectId = m_projectId;
        created.folderId = folderId;
        created.name = room.name;
        created.sortOrder = room.sortOrder;
        created.createdAt = m_now;
        created.updatedAt = m_now;
        m_plan.spaces.append(created);
        m_plan.changed = true;
    }

    const ViewerProjectPackage &m_package;
    const ViewerTarnelRequest &m_request;
    const QString &m_projectId;
    // The caller's own list, changed while planning. When addFolder throws, the mappings made so
    // far, including the failing room's, remain in it.
    TarnelRoomMappings &m_mappings;
    Instant m_now;
    ViewerTarnelStructurePlan m_plan;
};

} // namespace

// The result points into `mappings`; copy the text before calling setTarnelMapping, since an
// append may move the entries.
const QString *tarnelMappedSpace(const TarnelRoomMappings &mappings, const QString &roomId)
{
    for (const auto &[room, space] : mappings) {
        if (room == roomId) {
            return &space;
        }
    }
    return nullptr;
}

void setTarnelMapping(TarnelRoomMappings &mappings, const QString &roomId, const QString &spaceId)
{
    for (auto &[room, space] : mappings) {
        if (room == roomId) {
            space = spaceId;
            return;
        }
    }
    mappings.append({ roomId, spaceId });
}

// A missing or non-object "roomMappings" gives an empty list, not an error. An entry whose value
// is not a text is dropped, and its room then counts as unmapped.
TarnelRoomMappings tarnelMappingsOf(const Json &record)
{
    TarnelRoomMappings mappings;
    const auto found = record.find("roomMappings");
    if (found == record.end() || !found->is_object()) {
        return mappings;
    }
    for (const auto &[room, space] : found->items()) {
        if (space.is_string()) {
            mappings.append({ QString::fromStdString(room), qStringFromJson(space) });
        }
    }
    return mappings;
}

Json tarnelMappingsJson(const TarnelRoomMappings &mappings)
{
    // Starts as an object so that an empty list is written as {} and not as null.
    Json object = Json::object();
    for (const auto &[room, space] : mappings) {
        object[room.toStdString()] = space.toStdString();
    }
    return object;
}

// Rooms naming f1 "Ground" 0, f2 "Upper" 1 and then f1 "Cellar" 2 first give f1 "Cellar" 2, f2
// "Upper" 1, and after sorting f2, f1.
QList<KorvaneFloorLevel> tarnelRequestFloors(const QList<ViewerTarnelRoom> &rooms)
{
    QList<KorvaneFloorLevel> floors;
    // Floor id to index in `floors`. The indexes hold because sorting waits until all rooms are
    // read.
    QHash<QString, qsizetype> places;
    for (const ViewerTarnelRoom &room : rooms) {
        if (!room.floorLevelId || !room.floorName) {
            continue;
        }
        const KorvaneFloorLevel floor{ *room.floorLevelId, *room.floorName, room.floorSortOrder };
        const auto place = places.constFind(floor.id);
        if (place == places.constEnd()) {
            places.insert(floor.id, floors.size());
            floors.append(floor);
        } else {
            floors[*place] = floor;
        }
    }
    std::stable_sort(
        floors.begin(), floors.end(), [](const KorvaneFloorLevel &a, const KorvaneFloorLevel &b) {
            return a.sortOrder < b.sortOrder;
        });
    return floors;
}

void checkTarnelRequestFloors(const QList<KorvaneFloorLevel> &floors)
{
    bool valid = floors.size() <= package::kMaxFloorLevels;
    QSet<QString> names;
    for (const KorvaneFloorLevel &floor : floors) {
        // Length and uniqueness are judged on the trimmed name, so "Ground " and "ground" clash.
        // The size counts UTF-16 units, so a character outside the basic plane counts as two.
        const QString name = trimmedText(floor.name);
        valid = valid && name.size() <= package::kMaxFloorLevelNameLength && floor.sortOrder >= 0
            && !names.contains(name.toLower());
        names.insert(name.toLower());
    }
    if (!valid) {
        refuseStructure(
            ViewerTarnelBridgeFailure::invalidRequest, u"Etaže Tarnel niso enolične ali veljavne.");
    }
}

ViewerTarnelStructurePlan planTarnelRoomStructure(const ViewerProjectPackage &package,
    const QString &cloudProjectName, const ViewerTarnelRequest &request, const QString &projectId,
    TarnelRoomMappings &mappings, bool initialNameMatching, const Instant &now)
{
    Planner planner(package, request, projectId, mappings, now);
    // The order matters: this call sets `changed` afresh, removal then frees folder slots, and
    // placement fills them.
    planner.markChangedNames(cloudProjectName);
    planner.removeRooms();
    planner.placeRooms(initialNameMatching);
    return planner.take();
}

// Does not look at `plan.changed`; whether a revision is needed is for the caller to decide. The
// mappings must be those the plan was made with.
ViewerRevisionOverrides tarnelRevisionOverrides(const ViewerProjectPackage &package,
    const ViewerTarnelRequest &request, const TarnelRoomMappings &mappings,
    const ViewerTarnelStructurePlan &plan, const Instant &now)
{
    // Filled from the request's rooms only, so captures in kept spaces of vanished rooms are left
    // as they are. If two rooms share a space, the later room's name wins.
    QHash<QString, QString> roomNames; // by space id
    for (const ViewerTarnelRoom &room : request.rooms) {
        if (const QString *space = tarnelMappedSpace(mappings, room.id)) {
            roomNames.insert(*space, room.name);
        }
    }
    QHash<QString, QString> folderOfSpace;
    for (const KorvaneSpace &space : plan.spaces) {
        folderOfSpace.insert(space.id, space.folderId);
    }
    QList<ViewerCapture> captures = package.captures;
    for (ViewerCapture &capture : captures) {
        const KorvaneCapture &record = capture.capture;
        if (!record.spaceId || !roomNames.contains(*record.spaceId)) {
            continue;
        }
        const QString &roomName = roomNames[*record.spaceId];
        // A space absent from the plan counts as having no folder.
        const std::optional<QString> folderId = folderOfSpace.contains(*record.spaceId)
            ? std::optional(folderOfSpace[*record.spaceId])
            : std::nullopt;
        // Only captures that really differ get a new updatedAt. With s1 now named "Pantry", a
        // capture there still saying "Kitchen" is rewritten, while one already saying "Pantry" in
        // the right folder is not.
        if (record.roomName != roomName || record.folderId != folderId) {
            KorvaneCapture::Changes changes;
            changes.roomName = roomName;
            changes.folderId = folderId;
            changes.updatedAt = now;
            capture.capture = record.copyWith(changes);
        }
    }
    KorvaneProject::Changes projectChanges;
    projectChanges.name = request.projectName;
    if (plan.structureVersion1) {
        // Has to follow the capture loop: it is given the updated captures and the planned
        // folders, not the package's old ones.
        projectChanges.floorLevels =
            preserveViewerFloorLevels(package, captures, plan.folders, plan.floors);
    }
    ViewerRevisionOverrides overrides;
    overrides.project = package.project.copyWith(projectChanges);
    // These are whole lists, not differences, so a folder or space missing from the plan is
    // missing from the overrides too.
    overrides.folders = plan.folders;
    overrides.spaces = plan.spaces;
    overrides.captures = captures;
    return overrides;
}

} // namespace korvane
