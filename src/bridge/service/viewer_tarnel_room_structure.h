#pragma once

#include "base/instant.h"
#include "model/viewer_edited_package_service.h"
#include "model/viewer_project_package.h"

#include <QList>
#include <QString>

#include <utility>

namespace korvane {

struct ViewerTarnelRequest;
struct ViewerTarnelRoom;

// Sibling room id to cloud space id, in the order the link learnt them.
using TarnelRoomMappings = QList<std::pair<QString, QString>>;

// The space a room is mapped to, or none.
const QString *tarnelMappedSpace(const TarnelRoomMappings &mappings, const QString &roomId);
// Maps `roomId` to `spaceId`, in the room's place when it had a mapping, else last.
void setTarnelMapping(TarnelRoomMappings &mappings, const QString &roomId, const QString &spaceId);
// A connection record's "roomMappings" (texts only), and back.
TarnelRoomMappings tarnelMappingsOf(const Json &record);
Json tarnelMappingsJson(const TarnelRoomMappings &mappings);

// The floors the rooms name: each room with a floor id and a floor name records that floor,
// a later room of the same floor renaming and reordering it in its first place; then sorted
// by sort order, stable.
QList<KorvaneFloorLevel> tarnelRequestFloors(const QList<ViewerTarnelRoom> &rooms);
// A package stores at most 40 floor levels, names of at most 60 characters, unique ignoring
// case, and sort orders of 0 or more; anything else fails "invalid_request" / "Etaže Tarnel
// niso enolične ali veljavne." before the cloud is asked anything.
void checkTarnelRequestFloors(const QList<KorvaneFloorLevel> &floors);

// What one pass over the latest package makes of the project's folders and spaces.
struct ViewerTarnelStructurePlan
{
    bool structureVersion1 = false; // floors, room icons and folder flags are managed
    QList<KorvaneFloorLevel> floors;
    QList<KorvaneFolder> folders;
    QList<KorvaneSpace> spaces;
    bool changed = false; // a new revision must be published
    int preservedRooms = 0; // removed rooms kept for what lies in them
};

// Makes the linked project's folders and spaces follow the request's rooms: one top-level
// folder with one space per room, the root folders named after the sibling project, rooms the
// sibling no longer sends deleted only when nothing of the viewer's lies in them (else kept
// and counted). `mappings` learns the space of every room. Fails "invalid_project" when a
// room's new folder id is taken, "folder_limit" when no folder can be added.
ViewerTarnelStructurePlan planTarnelRoomStructure(const ViewerProjectPackage &package,
    const QString &cloudProjectName, const ViewerTarnelRequest &request, const QString &projectId,
    TarnelRoomMappings &mappings, bool initialNameMatching, const Instant &now);

// What the new revision replaces: the planned folders and spaces, every capture of a mapped
// room under its room's name and folder, and the project under the sibling's name (with the
// floors that still hold something kept, when floors are managed). Fails with the floor
// rule's FormatException when a used floor would be lost.
ViewerRevisionOverrides tarnelRevisionOverrides(const ViewerProjectPackage &package,
    const ViewerTarnelRequest &request, const TarnelRoomMappings &mappings,
    const ViewerTarnelStructurePlan &plan, const Instant &now);

} // namespace korvane
