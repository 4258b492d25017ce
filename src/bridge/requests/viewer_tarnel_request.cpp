/*
 * Turns a parsed JSON value into a checked request, or throws at the first rule it breaks.
 * fromJson walks through numbered steps and hands lists to readers, which read one element at a
 * time and keep sets of the ids already seen. The order of the steps decides which message a
 * request with several faults gets, so moving a check changes the answer. Later steps also lean on
 * earlier ones: the selected room, the floors and the mappings are compared with rooms already
 * read, and a retarget compares a connection id already read.
 */
#include "bridge/requests/viewer_tarnel_request.h"

#include "base/text.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "markers/viewer_room_icon_names.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace korvane {

namespace {

// The request format's messages, in the order its checks run.
constexpr char16_t kUnsupportedVersion[] = u"Različica povezave Tarnel ni podprta.";
constexpr char16_t kInvalidOverview[] = u"Način odpiranja projekta ni veljaven.";
// The text names the limit itself, so it has to change together with kMaxRooms.
constexpr char16_t kTooManyRooms[] = u"Tarnel projekt lahko vsebuje največ 1000 prostorov.";
constexpr char16_t kInvalidRoomOrder[] = u"Vrstni red prostorov Tarnel ni veljaven.";
constexpr char16_t kDuplicateRoom[] = u"Tarnel zahteva vsebuje podvojen prostor.";
constexpr char16_t kForeignSelectedRoom[] = u"Izbrani prostor ne pripada projektu Tarnel.";
constexpr char16_t kNoConnection[] = u"Projekt najprej poveži v Korvane Viewerju.";
constexpr char16_t kRetargetUnconfirmed[] =
    u"Sprememba povezave zahteva točno obstoječo povezavo in svežo potrditev Tarnela.";
constexpr char16_t kRetargetFloorList[] =
    u"Sprememba povezave zahteva celoten potrjen seznam etaž Tarnel.";
constexpr char16_t kInvalidFloors[] = u"Etaže Tarnel niso veljavne.";
constexpr char16_t kAmbiguousFloors[] = u"Etaže Tarnel niso enolične ali veljavne.";
constexpr char16_t kUnknownFloor[] = u"Prostor Tarnel se sklicuje na neznano etažo.";
constexpr char16_t kRetargetKeyOutside[] = u"Sprememba cilja zahteva izrecno dejanje retarget.";
constexpr char16_t kSharedLinkOnly[] = u"Skupna povezava je namenjena samo odpiranju prostora.";
constexpr char16_t kInvalidMapping[] = u"Povezava prostorov ni veljavna.";
constexpr char16_t kDuplicateMapping[] = u"Povezava prostorov vsebuje podvojene identitete.";
constexpr char16_t kIncompleteMapping[] = u"Za zahtevane prostore ni popolne povezave z Korvaneom.";
constexpr char16_t kNotARequest[] = u"Zahteva povezave Tarnel ni veljavna.";

// Callers rely on this not returning: they dereference an optional right after the check that
// refuses an empty one, without an else branch.
[[noreturn]] void refuseRequest(const char16_t *message,
    ViewerTarnelBridgeFailure kind = ViewerTarnelBridgeFailure::invalidRequest)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

const Json &nullJson()
{
    // Static because memberOf hands out a reference to it; a local null would be gone before the
    // caller reads it.
    static const Json null;
    return null;
}

// The member's value; null when the key is missing, as the format treats both alike.
const Json &memberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

// Unlike memberOf, this tells an explicit null from a missing key: "roomMappings": null counts as
// present, and so refuses a retarget.
bool hasKey(const Json &object, const char *key)
{
    return object.contains(key);
}

// An integer of the format is a JSON number written without fraction or exponent ("5", not
// "5.0" or "5e0"), within what 64 bits hold.
std::optional<qint64> integerOf(const Json &value)
{
    // Unsigned values must be tested first, since is_number_integer() is true for them as well.
    // 9223372036854775808 is refused here; read as a signed 64-bit number it would turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // Strings, null and fractions end here, and so do integers beyond 64 bits, which the parser
    // stores as floating point.
    return std::nullopt;
}

// Any number equal to 1, however written (1, 1.0, 1e0).
bool isNumberOne(const Json &value)
{
    if (value.is_number_float()) {
        return value.get<double>() == 1.0;
    }
    // An empty optional is unequal to 1, so a string or a missing member gives false without a
    // check of its own.
    return integerOf(value) == 1;
}

struct ActionName
{
    ViewerTarnelAction action;
    const char *name;
};

// Serves both directions. An action without a row here could not be requested, and
// viewerTarnelActionName would give an empty string for it.
constexpr ActionName kActionNames[] = {
    { ViewerTarnelAction::connect, "connect" },
    { ViewerTarnelAction::sync, "sync" },
    { ViewerTarnelAction::open, "open" },
    { ViewerTarnelAction::bind, "bind" },
    { ViewerTarnelAction::unbind, "unbind" },
    { ViewerTarnelAction::health, "health" },
    { ViewerTarnelAction::capabilities, "capabilities" },
    { ViewerTarnelAction::retarget, "retarget" },
};

// The match is exact and case-sensitive: "open" is found, "Open" gives nothing, just as a value
// that is not a string does.
std::optional<ViewerTarnelAction> actionNamed(const Json &value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    for (const ActionName &entry : kActionNames) {
        if (value.get_ref<const std::string &>() == entry.name) {
            return entry.action;
        }
    }
    return std::nullopt;
}

// Only null or a missing key counts as absent. Any other value, an empty string included, is
// handed to tarnelDestinationId.
std::optional<QString> optionalDestinationId(const Json &value)
{
    return value.is_null() ? std::nullopt : std::optional<QString>(tarnelDestinationId(value));
}

std::optional<QString> optionalUuid(const Json &value)
{
    return value.is_null() ? std::nullopt : std::optional<QString>(tarnelUuid(value));
}

// Reads one room and records its id in roomIds, which the caller shares among all rooms of the
// list so that a repeated id is found.
ViewerTarnelRoom readRoom(const Json &value, QSet<QString> &roomIds)
{
    // An element that is not an object gets no sort order and is therefore refused with the order
    // message, before its id is looked at.
    const std::optional<qint64> sortOrder =
        value.is_object() ? integerOf(memberOf(value, "sortOrder")) : std::nullopt;
    // Both ends are allowed: 0 and 100000 pass, -1 and 100001 are refused. Two rooms may share a
    // sort order.
    if (!sortOrder || *sortOrder < 0 || *sortOrder > ViewerTarnelRequest::kMaxRoomSortOrder) {
        refuseRequest(kInvalidRoomOrder);
    }
    ViewerTarnelRoom room;
    room.sortOrder = *sortOrder;
    room.id = tarnelUuid(memberOf(value, "id"));
    // Compares the form tarnelUuid returns, the same form in which hasRoom and the mapping check
    // later look for this room.
    if (roomIds.contains(room.id)) {
        refuseRequest(kDuplicateRoom);
    }
    roomIds.insert(room.id);
    room.name = tarnelName(memberOf(value, "name"));
    room.floorLevelId = optionalDestinationId(memberOf(value, "floorLevelId"));
    const Json &floorName = memberOf(value, "floorName");
    if (!floorName.is_null()) {
        room.floorName = tarnelName(floorName);
    }
    // Never refuses: a missing value, "2" as text or 2.5 becomes 0. No range is checked, so a
    // negative integer is kept.
    room.floorSortOrder = integerOf(memberOf(value, "floorSortOrder")).value_or(0);
    room.iconKey = optionalDestinationId(memberOf(value, "iconKey"));
    const Json &iconSvg = memberOf(value, "iconSvg");
    if (iconSvg.is_string()) {
        const QString svg = QString::fromStdString(iconSvg.get_ref<const std::string &>());
        if (isSafeViewerRoomSvg(svg)) {
            room.iconSvg = svg;
        }
    }
    return room;
}

QList<ViewerTarnelRoom> readRooms(const Json &value)
{
    // A missing list gets the same message as one that is too long, while an empty array passes.
    // The size is checked before memory is reserved and before a room is read, so 1001 rooms are
    // refused for their number even if the first one is malformed.
    if (!value.is_array() || qsizetype(value.size()) > ViewerTarnelRequest::kMaxRooms) {
        refuseRequest(kTooManyRooms);
    }
    QList<ViewerTarnelRoom> rooms;
    rooms.reserve(qsizetype(value.size()));
    QSet<QString> roomIds;
    for (const Json &room : value) {
        rooms.append(readRoom(room, roomIds));
    }
    return rooms;
}

bool hasRoom(const QList<ViewerTarnelRoom> &rooms, const QString &id)
{
    return std::any_of(
        rooms.cbegin(), rooms.cend(), [&](const ViewerTarnelRoom &room) { return room.id == id; });
}

// Despite the name, also true for a value that is not a string and for text over the limit, so
// false means a retarget can use it. Length is counted after conversion to UTF-16, where a
// character outside the basic plane counts as two.
bool isBlankAttestation(const Json &value)
{
    if (!value.is_string()) {
        return true;
    }
    const QString text = QString::fromStdString(value.get_ref<const std::string &>());
    return isBlank(text) || text.size() > ViewerTarnelRequest::kMaxSourceAttestationLength;
}

KorvaneFloorLevel readFloor(const Json &value, QSet<QString> &ids, QSet<QString> &lowerNames)
{
    const std::optional<qint64> sortOrder =
        value.is_object() ? integerOf(memberOf(value, "sortOrder")) : std::nullopt;
    // Unlike a room's, a floor's sort order has no upper limit beyond 64 bits.
    if (!sortOrder || *sortOrder < 0) {
        refuseRequest(kInvalidFloors);
    }
    KorvaneFloorLevel floor;
    floor.sortOrder = *sortOrder;
    floor.id = tarnelDestinationId(memberOf(value, "id"));
    floor.name = tarnelName(memberOf(value, "name"));
    // Names are compared in lower case, so "Klet" and "KLET" in one list are ambiguous; the floor
    // itself keeps the spelling it came with.
    const QString lowerName = floor.name.toLower();
    if (floor.name.size() > ViewerTarnelRequest::kMaxFloorNameLength
        || floor.name.contains(QChar(0x7f)) || ids.contains(floor.id)
        || lowerNames.contains(lowerName)) {
        refuseRequest(kAmbiguousFloors);
    }
    ids.insert(floor.id);
    lowerNames.insert(lowerName);
    return floor;
}

// Step 7: the retarget's own members.
void readRetarget(const Json &object, ViewerTarnelRequest &request)
{
    request.expectedProjectId = tarnelDestinationId(memberOf(object, "expectedProjectId"));
    request.expectedConnectionId = tarnelUuid(memberOf(object, "expectedConnectionId"));
    const Json &projectId = memberOf(object, "korvaneProjectId");
    // The project id may be missing or null, but if given it must be a JSON string equal to the
    // expected id as read above; a number never matches. Step 6 has already made sure that there
    // is a connection id to compare.
    if (request.connectionId != request.expectedConnectionId || hasKey(object, "roomMappings")
        || (!projectId.is_null() && projectId != Json(request.expectedProjectId->toStdString()))
        || isBlankAttestation(memberOf(object, "sourceAttestation"))) {
        refuseRequest(kRetargetUnconfirmed);
    }
    // An explicit null is passed to tarnelUuid here, not taken as absent the way optionalUuid
    // would.
    if (hasKey(object, "tarnelBindingMarkerId")) {
        request.tarnelBindingMarkerId = tarnelUuid(memberOf(object, "tarnelBindingMarkerId"));
    }
    const Json &floors = memberOf(object, "floors");
    if (!floors.is_array() || qsizetype(floors.size()) > ViewerTarnelRequest::kMaxFloors) {
        refuseRequest(kRetargetFloorList);
    }
    QSet<QString> floorIds;
    QSet<QString> lowerNames;
    for (const Json &floor : floors) {
        request.floors.append(readFloor(floor, floorIds, lowerNames));
    }
    // Has to wait until the whole floor list is read, as a room may name any floor in it. With an
    // empty list, only rooms without a floor id pass.
    for (const ViewerTarnelRoom &room : std::as_const(request.rooms)) {
        if (room.floorLevelId && !floorIds.contains(*room.floorLevelId)) {
            refuseRequest(kUnknownFloor);
        }
    }
    request.korvaneProjectId = request.expectedProjectId;
}

// The actions that may carry a project id and mappings; connect, sync and capabilities are refused
// when they have either.
bool isSharedLinkAction(ViewerTarnelAction action)
{
    return action == ViewerTarnelAction::open || action == ViewerTarnelAction::bind
        || action == ViewerTarnelAction::unbind || action == ViewerTarnelAction::health;
}

// Expects the caller to have checked that the value is an array within the size limit.
QList<ViewerTarnelRoomMapping> readRoomMappings(const Json &value)
{
    QList<ViewerTarnelRoomMapping> mappings;
    QSet<QString> roomIds;
    QSet<QString> spaceIds;
    for (const Json &entry : value) {
        if (!entry.is_object()) {
            refuseRequest(kInvalidMapping);
        }
        ViewerTarnelRoomMapping mapping{ tarnelUuid(memberOf(entry, "sourceRoomId")),
            tarnelDestinationId(memberOf(entry, "korvaneSpaceId")) };
        // Keeps the mapping one to one. With A to X already read, A to Y fails on the room and B
        // to X fails on the space.
        if (roomIds.contains(mapping.sourceRoomId) || spaceIds.contains(mapping.korvaneSpaceId)) {
            refuseRequest(kDuplicateMapping);
        }
        roomIds.insert(mapping.sourceRoomId);
        spaceIds.insert(mapping.korvaneSpaceId);
        mappings.append(std::move(mapping));
    }
    return mappings;
}

// Step 8: every action but the retarget; a project id or mappings address a shared link.
void readSharedLink(const Json &object, ViewerTarnelRequest &request)
{
    // Presence alone refuses, even with a null value.
    if (hasKey(object, "expectedProjectId") || hasKey(object, "expectedConnectionId")
        || hasKey(object, "tarnelBindingMarkerId")) {
        refuseRequest(kRetargetKeyOutside);
    }
    const Json &projectId = memberOf(object, "korvaneProjectId");
    const Json &mappings = memberOf(object, "roomMappings");
    // Both must be absent for an ordinary request. A project id alone goes on and is refused
    // because the mappings are no array; mappings alone, on an action that allows them, pass a
    // null project id to tarnelDestinationId.
    if (projectId.is_null() && mappings.is_null()) {
        return;
    }
    if (!isSharedLinkAction(request.action) || !mappings.is_array()
        || qsizetype(mappings.size()) > ViewerTarnelRequest::kMaxRoomMappings) {
        refuseRequest(kSharedLinkOnly);
    }
    request.korvaneProjectId = tarnelDestinationId(projectId);
    request.roomMappings = readRoomMappings(mappings);
    // Bind, unbind and health may leave rooms unmapped; only an open has to cover them.
    if (request.action != ViewerTarnelAction::open) {
        return;
    }
    // Coverage is checked in one direction. Rooms A and B with a mapping for A alone are refused,
    // while room A with mappings for A and C passes.
    QSet<QString> mapped;
    for (const ViewerTarnelRoomMapping &mapping : std::as_const(request.roomMappings)) {
        mapped.insert(mapping.sourceRoomId);
    }
    for (const ViewerTarnelRoom &room : std::as_const(request.rooms)) {
        if (!mapped.contains(room.id)) {
            refuseRequest(kIncompleteMapping);
        }
    }
}

} // namespace

QString viewerTarnelActionName(ViewerTarnelAction action)
{
    for (const ActionName &entry : kActionNames) {
        if (entry.action == action) {
            return QString::fromLatin1(entry.name);
        }
    }
    return QString();
}

// The request is built in a local object, so a throw at any step leaves the caller without a
// half-filled one.
ViewerTarnelRequest ViewerTarnelRequest::fromJson(const Json &value)
{
    if (!value.is_object()) {
        refuseRequest(kNotARequest);
    }
    ViewerTarnelRequest request;
    // 1. The version and the action.
    const std::optional<ViewerTarnelAction> action = actionNamed(memberOf(value, "action"));
    // One message covers both faults, so an unknown action is answered like a wrong version.
    if (!isNumberOne(memberOf(value, "schemaVersion")) || !action) {
        refuseRequest(kUnsupportedVersion);
    }
    request.action = *action;
    // 2. The project overview: a boolean whenever present, true only where it means something.
    if (hasKey(value, "projectOverview")) {
        // An explicit null gets this far and is refused as no boolean; only a missing key leaves
        // the default of false.
        const Json &overview = memberOf(value, "projectOverview");
        if (!overview.is_boolean()) {
            refuseRequest(kInvalidOverview);
        }
        request.projectOverview = overview.get<bool>();
        // False is accepted with every action.
        if (request.projectOverview && request.action != ViewerTarnelAction::connect
            && request.action != ViewerTarnelAction::open
            && request.action != ViewerTarnelAction::retarget) {
            refuseRequest(kInvalidOverview);
        }
    }
    // 3, 4. The rooms.
    request.rooms = readRooms(memberOf(value, "rooms"));
    // 5. The selected room.
    request.selectedRoomId = optionalUuid(memberOf(value, "selectedRoomId"));
    // An open needs a selected room unless it asks for the overview. A room that is given must be
    // in the list whatever the action, so with an empty list any selected room is refused.
    if ((request.action == ViewerTarnelAction::open && !request.selectedRoomId
            && !request.projectOverview)
        || (request.selectedRoomId && !hasRoom(request.rooms, *request.selectedRoomId))) {
        refuseRequest(kForeignSelectedRoom);
    }
    // 6. The connection.
    request.connectionId = optionalUuid(memberOf(value, "connectionId"));
    // Connect and capabilities may come without a connection, but an id they do send is still read
    // through tarnelUuid above.
    if (request.action != ViewerTarnelAction::connect
        && request.action != ViewerTarnelAction::capabilities && !request.connectionId) {
        refuseRequest(kNoConnection, ViewerTarnelBridgeFailure::unknownConnection);
    }
    // 7, 8. The target of the link.
    if (request.action == ViewerTarnelAction::retarget) {
        // Exactly one of the two readers runs, so floors and room mappings are never both filled.
        readRetarget(value, request);
    } else {
        readSharedLink(value, request);
    }
    // 9. The identities and the project's name.
    request.requestId = tarnelUuid(memberOf(value, "requestId"));
    request.companyId = tarnelUuid(memberOf(value, "companyId"));
    request.sourceProjectId = tarnelUuid(memberOf(value, "sourceProjectId"));
    request.projectName = tarnelName(memberOf(value, "projectName"));
    // 10. What is taken as it comes.
    request.structureVersion = isNumberOne(memberOf(value, "structureVersion")) ? 1 : 0;
    // A retarget's attestation already passed step 7 and is always kept. For other actions text
    // over the limit is left out silently, while blank text is kept.
    const Json &attestation = memberOf(value, "sourceAttestation");
    if (attestation.is_string()) {
        const QString text = QString::fromStdString(attestation.get_ref<const std::string &>());
        if (text.size() <= kMaxSourceAttestationLength) {
            request.sourceAttestation = text;
        }
    }
    return request;
}

} // namespace korvane
