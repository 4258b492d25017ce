/*
 * Reads the structure of a linked project and accepts it as a whole or not at all. Floors, floor
 * plans, door plans and rooms are first parsed one after the other by their own code. Then the
 * helpers at the top check what shows only across the lists: unique ids, plans that match a floor
 * and rooms that name a known floor. A failure in either stage is thrown, so no partly read
 * snapshot is returned.
 */
#include "model/korvane_structure_snapshot.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvane {

using namespace recordjson;

namespace {

constexpr qsizetype kMaxStructureNameLength = 80;
constexpr qint64 kMaxRoomSortOrder = 100000;
constexpr qsizetype kMaxStructureIconSvgLength = 32768;
constexpr qsizetype kMaxRooms = 1000;
constexpr qsizetype kMaxFloors = 40;
constexpr qsizetype kMaxFloorPlans = 40;
constexpr qsizetype kMaxFloorIdLength = 100;

[[noreturn]] void failStructureSnapshot(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

bool isValidStructureName(const QString &name)
{
    return !isBlank(name) && name.size() <= kMaxStructureNameLength;
}

// Adds every text to the set; false when one was there already.
template <typename List, typename Key>
bool allUnique(const List &items, Key key)
{
    // Values are compared as exact text, so "Room1" and "room1" count as different. The search
    // stops at the first repeat, and an empty list passes.
    QSet<QString> seen;
    for (const auto &item : items) {
        const QString value = key(item);
        if (seen.contains(value)) {
            return false;
        }
        seen.insert(value);
    }
    return true;
}

bool floorsAreValid(const QList<KorvaneFloorLevel> &floors)
{
    // KorvaneFloorLevel::fromJson sets no limits, so the length of the id and the name rules are
    // applied here.
    for (const KorvaneFloorLevel &floor : floors) {
        if (floor.id.isEmpty() || floor.id.size() > kMaxFloorIdLength
            || !isValidStructureName(floor.name)) {
            return false;
        }
    }
    return floors.size() <= kMaxFloors
        && allUnique(floors, [](const KorvaneFloorLevel &floor) { return floor.id; });
}

bool plansMatchFloors(const KorvaneStructureSnapshot &snapshot)
{
    for (const KorvaneTarnelFloorPlan &plan : snapshot.floorPlans) {
        // A plan has to repeat both the id and the name of one floor: a plan for "f1" called
        // "Ground" fails if floor "f1" is called "Cellar". A floor without a plan is fine.
        const bool matched = std::any_of(
            snapshot.floors.begin(), snapshot.floors.end(), [&](const KorvaneFloorLevel &floor) {
                return floor.id == plan.floorId && floor.name == plan.name;
            });
        if (!matched) {
            return false;
        }
    }
    return snapshot.floorPlans.size() <= kMaxFloorPlans
        && allUnique(
            snapshot.floorPlans, [](const KorvaneTarnelFloorPlan &plan) { return plan.floorId; });
}

bool roomsAreValid(const KorvaneStructureSnapshot &snapshot)
{
    // Collected once, so that up to 1000 rooms cost one lookup each and not a walk through the
    // floors. A room without a floor level is accepted.
    QSet<QString> floorIds;
    for (const KorvaneFloorLevel &floor : snapshot.floors) {
        floorIds.insert(floor.id);
    }
    for (const KorvaneStructureRoom &room : snapshot.rooms) {
        if (room.floorLevelId && !floorIds.contains(*room.floorLevelId)) {
            return false;
        }
    }
    // Unique room ids do not make the space ids unique, hence the second test: room "a" without a
    // spaceId stands for "tarnel-a", which clashes with a room "b" whose spaceId is "tarnel-a".
    return snapshot.rooms.size() <= kMaxRooms
        && allUnique(snapshot.rooms, [](const KorvaneStructureRoom &room) { return room.id; })
        && allUnique(snapshot.rooms,
            [](const KorvaneStructureRoom &room) { return room.effectiveSpaceId(); });
}

} // namespace

// The derived id replaces an absent spaceId only; one that is present but empty is returned as it
// is and then fails the pattern in validate().
QString KorvaneStructureRoom::effectiveSpaceId() const
{
    return spaceId.value_or(QStringLiteral("tarnel-") + id);
}

void KorvaneStructureRoom::validate() const
{
    static const QRegularExpression idPattern(QStringLiteral("^[a-zA-Z0-9._-]{1,100}$"));
    // The derived space id must fit the pattern too. Its prefix "tarnel-" takes 7 of the 100
    // characters, so a room without a spaceId can have an id of at most 93.
    const bool valid = idPattern.match(id).hasMatch()
        && idPattern.match(effectiveSpaceId()).hasMatch() && isValidStructureName(name)
        && sortOrder >= 0 && sortOrder <= kMaxRoomSortOrder
        && (!iconSvg || iconSvg->size() <= kMaxStructureIconSvgLength);
    if (!valid) {
        failStructureSnapshot("Invalid room structure.");
    }
}

KorvaneStructureRoom KorvaneStructureRoom::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A structure room");
    KorvaneStructureRoom room;
    room.id = requiredString(object, "id");
    room.name = requiredString(object, "name");
    room.sortOrder = integerOr(object, "sortOrder", 0);
    room.floorLevelId = optionalString(object, "floorLevelId");
    room.iconKey = optionalString(object, "iconKey");
    room.iconSvg = optionalString(object, "iconSvg");
    room.spaceId = optionalString(object, "spaceId");
    room.validate();
    return room;
}

Json KorvaneStructureRoom::toJson() const
{
    Json json = { { "id", jsonString(id) }, { "name", jsonString(name) },
        { "sortOrder", sortOrder } };
    // These are the keys that fromJson reads as optional, and an absent one is left out. A new
    // optional text has to be added in both places.
    const std::pair<const char *, const std::optional<QString> *> optionals[] = {
        { "floorLevelId", &floorLevelId },
        { "iconKey", &iconKey },
        { "iconSvg", &iconSvg },
        { "spaceId", &spaceId },
    };
    for (const auto &[key, text] : optionals) {
        if (*text) {
            json[key] = jsonString(**text);
        }
    }
    return json;
}

KorvaneStructureSnapshot KorvaneStructureSnapshot::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A project structure");
    KorvaneStructureSnapshot snapshot;
    snapshot.version = requiredInteger(object, "version");
    snapshot.projectId = requiredString(object, "projectId");
    snapshot.projectName = requiredString(object, "projectName");
    snapshot.updatedAt = requiredTime(object, "updatedAt");
    for (const Json &floor : requiredObjectArray(object, "floors")) {
        snapshot.floors.append(KorvaneFloorLevel::fromJson(floor));
    }
    if (const Json *plans = objectArray(object, "floorPlans")) {
        for (const Json &plan : *plans) {
            snapshot.floorPlans.append(KorvaneTarnelFloorPlan::fromJson(plan));
        }
    }
    // Stays nullopt when the key is missing, which keeps "no door plans given" apart from an empty
    // list. A missing floorPlans key, by contrast, just leaves an empty list.
    if (const Json *doorPlans = member(object, "doorPlans")) {
        snapshot.doorPlans = parseViewerTarnelDoorPlans(*doorPlans);
    }
    for (const Json &room : requiredObjectArray(object, "rooms")) {
        snapshot.rooms.append(KorvaneStructureRoom::fromJson(room));
    }

    // Floors are checked first because plans and rooms are compared with them, and the chain stops
    // at the first failure. This also caps the floors at 40 before each plan is searched for among
    // them.
    const bool valid = snapshot.version >= 1 && floorsAreValid(snapshot.floors)
        && plansMatchFloors(snapshot) && roomsAreValid(snapshot)
        && isValidStructureName(snapshot.projectName);
    if (!valid) {
        failStructureSnapshot("Invalid project structure.");
    }
    return snapshot;
}

} // namespace korvane
