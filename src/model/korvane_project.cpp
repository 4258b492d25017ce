/*
 * Converts a project to and from JSON and makes changed copies. The id, the name and both times
 * are required on reading, and the other keys may be missing. Floor levels are passed one by one
 * to KorvaneFloorLevel, which reads and writes its own keys. The values themselves are not checked
 * against any limits.
 */
#include "model/korvane_project.h"

#include "model/record_json_p.h"

namespace korvane {

using namespace recordjson;

KorvaneProject KorvaneProject::copyWith(const Changes &changes) const
{
    KorvaneProject copy = *this;
    copy.name = changes.name.value_or(name);
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    // A given list replaces the old one as a whole and is not merged with it, so an empty list
    // removes the floor levels while an absent one keeps them.
    copy.floorLevels = changes.floorLevels.value_or(floorLevels);
    return copy;
}

KorvaneProject KorvaneProject::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A project");
    KorvaneProject project;
    project.id = requiredString(object, "id");
    project.name = requiredString(object, "name");
    project.createdAt = requiredTime(object, "createdAt").toLocal();
    project.updatedAt = requiredTime(object, "updatedAt").toLocal();
    project.address = stringOr(object, "address");
    project.clientName = stringOr(object, "clientName");
    project.notes = stringOr(object, "notes");
    project.tags = stringList(object, "tags");
    // A null pointer leaves floorLevels empty; otherwise the array's order is kept.
    if (const Json *levels = objectArray(object, "floorLevels")) {
        for (const Json &level : *levels) {
            project.floorLevels.append(KorvaneFloorLevel::fromJson(level));
        }
    }
    project.isFavorite = boolOr(object, "isFavorite", false);
    project.isArchived = boolOr(object, "isArchived", false);
    project.isInbox = boolOr(object, "isInbox", false);
    return project;
}

Json KorvaneProject::toJson() const
{
    // Created as an array so that a project without floor levels still writes an empty list.
    Json levels = Json::array();
    for (const KorvaneFloorLevel &level : floorLevels) {
        levels.push_back(level.toJson());
    }
    return { { "id", jsonString(id) }, { "name", jsonString(name) },
        { "createdAt", timeJson(createdAt) }, { "updatedAt", timeJson(updatedAt) },
        { "address", jsonString(address) }, { "clientName", jsonString(clientName) },
        { "notes", jsonString(notes) }, { "tags", stringListJson(tags) },
        { "floorLevels", std::move(levels) }, { "isFavorite", isFavorite },
        { "isArchived", isArchived }, { "isInbox", isInbox } };
}

} // namespace korvane
