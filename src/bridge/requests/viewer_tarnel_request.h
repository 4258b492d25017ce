#pragma once

#include "base/json.h"
#include "bridge/requests/viewer_tarnel_room.h"
#include "model/korvane_floor_level.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

enum class ViewerTarnelAction { connect, sync, open, bind, unbind, health, capabilities, retarget };

// The action's name in a request file ("connect", …).
QString viewerTarnelActionName(ViewerTarnelAction action);

// A request of the sibling program, checked whole: the action on the link between one of its
// projects and a cloud project, the sibling's company, project and rooms, and what the action
// needs. Nothing is repaired but names, which are trimmed; a room icon that is not a safe one
// and an attestation outside a retarget are dropped rather than refused.
struct ViewerTarnelRequest
{
    static constexpr qsizetype kMaxRooms = 1000;
    static constexpr qsizetype kMaxRoomMappings = 1000;
    static constexpr qsizetype kMaxFloors = 40;
    static constexpr qint64 kMaxRoomSortOrder = 100000;
    // The sibling's proof of a retarget, in UTF-16 code units.
    static constexpr qsizetype kMaxSourceAttestationLength = 2000;
    // Floor names meet the floor levels' own limit, shorter than a room name's.
    static constexpr qsizetype kMaxFloorNameLength = 60;

    QString requestId;
    ViewerTarnelAction action = ViewerTarnelAction::capabilities;
    QString companyId;
    QString sourceProjectId;
    QString projectName;
    QList<ViewerTarnelRoom> rooms;
    std::optional<QString> selectedRoomId;
    std::optional<QString> connectionId;
    // For a retarget, the expected project.
    std::optional<QString> korvaneProjectId;
    std::optional<QString> expectedProjectId;
    std::optional<QString> expectedConnectionId;
    std::optional<QString> tarnelBindingMarkerId;
    QList<KorvaneFloorLevel> floors; // retarget only
    QList<ViewerTarnelRoomMapping> roomMappings; // in the request's order
    std::optional<QString> sourceAttestation;
    int structureVersion = 0; // 1 when the request says 1, else 0
    bool projectOverview = false;

    bool operator==(const ViewerTarnelRequest &) const = default;

    // Reads a request object. Checks run in a fixed order and the first failure is thrown, so
    // a request with several faults always gets the same message: ViewerTarnelBridgeException
    // with the code "invalid_request" (or "unknown_connection" when an action that needs a
    // connection has none). A value that is not an object is refused as an invalid request.
    static ViewerTarnelRequest fromJson(const Json &value);
};

} // namespace korvane
