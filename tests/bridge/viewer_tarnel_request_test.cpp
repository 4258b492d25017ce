/*
 * Feeds JSON requests to ViewerTarnelRequest::fromJson and checks what it refuses, what it lets
 * through and what it keeps. Each case starts from a complete request made by TarnelRequestBuilder
 * and changes a member or two, so the outcome can be traced to that change. Refusals arrive as a
 * ViewerTarnelBridgeException, compared by code and message. The limits are tested from both
 * sides, with the last accepted value in one table and the first refused one in the other. The
 * remaining tests read the parsed fields, including how optional values are trimmed, defaulted or
 * dropped.
 */
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_request.h"
#include "support/tarnel_request_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_tarnel_request_test {

using namespace Qt::StringLiterals;
using testing::TarnelRequestBuilder;
using testing::tarnelRoomId;

// The messages are compared word for word, and some answer several faults. This one covers an
// unknown action besides a wrong version, and kIdentity covers malformed ids of the request,
// company, room and marker.
const QString kVersion = u"Različica povezave Tarnel ni podprta."_s;
const QString kOverview = u"Način odpiranja projekta ni veljaven."_s;
const QString kRooms = u"Tarnel projekt lahko vsebuje največ 1000 prostorov."_s;
const QString kRoomOrder = u"Vrstni red prostorov Tarnel ni veljaven."_s;
const QString kIdentity = u"Identiteta povezave Tarnel ni veljavna."_s;
const QString kDuplicateRoom = u"Tarnel zahteva vsebuje podvojen prostor."_s;
const QString kName = u"Ime projekta in vsakega prostora mora vsebovati od 1 do 80 znakov."_s;
const QString kTarget = u"Ciljna identiteta Korvane ni veljavna."_s;
const QString kSelectedRoom = u"Izbrani prostor ne pripada projektu Tarnel."_s;
const QString kNoConnection = u"Projekt najprej poveži v Korvane Viewerju."_s;
// Answers a retarget whose own members do not fit together, for example another expected
// connection or a missing attestation. kRetargetKey below is for a different action that carries a
// member reserved for retarget.
const QString kRetarget =
    u"Sprememba povezave zahteva točno obstoječo povezavo in svežo potrditev Tarnela."_s;
const QString kFloorList = u"Sprememba povezave zahteva celoten potrjen seznam etaž Tarnel."_s;
// Answers a floor's bad sortOrder, such as -1. Bad or repeated names and repeated ids get
// kAmbiguousFloors instead.
const QString kFloors = u"Etaže Tarnel niso veljavne."_s;
const QString kAmbiguousFloors = u"Etaže Tarnel niso enolične ali veljavne."_s;
const QString kUnknownFloor = u"Prostor Tarnel se sklicuje na neznano etažo."_s;
const QString kRetargetKey = u"Sprememba cilja zahteva izrecno dejanje retarget."_s;
// Answers mappings on an action that takes none, such as connect, and a project sent without
// mappings. Mappings sent without a project get kTarget.
const QString kSharedLink = u"Skupna povezava je namenjena samo odpiranju prostora."_s;
const QString kMapping = u"Povezava prostorov ni veljavna."_s;
const QString kDuplicateMapping = u"Povezava prostorov vsebuje podvojene identitete."_s;
const QString kIncompleteMapping = u"Za zahtevane prostore ni popolne povezave z Korvaneom."_s;
const QString kNotARequest = u"Zahteva povezave Tarnel ni veljavna."_s;

TarnelRequestBuilder valid(const char *action)
{
    return TarnelRequestBuilder::valid(action);
}

// The room is a number for tarnelRoomId(), so mapping(0, ...) and mapping(1, ...) name the first
// two rooms of the valid request.
Json mapping(int room, const std::string &space)
{
    return Json{ { "sourceRoomId", tarnelRoomId(room) }, { "korvaneSpaceId", space } };
}

// Takes sortOrder as Json and not as int, so a caller can pass any kind of value to the parser.
Json floor(const std::string &id, const std::string &name, Json sortOrder = 0)
{
    return Json{ { "id", id }, { "name", name }, { "sortOrder", std::move(sortOrder) } };
}

// Builds floors with distinct ids, names and sort orders, so that a list of 41 can be refused for
// its length alone. It needs a count of at least 2, because it rewrites the first two entries.
Json floorsNamed(int count)
{
    Json floors = Json::array();
    for (int i = 0; i < count; ++i) {
        floors.push_back(floor("floor-" + std::to_string(i), "Etaža " + std::to_string(i), i));
    }
    floors[0]["id"] = "floor-1"; // the rooms stand on "floor-1"
    // Completes the swap. With only the first id changed, two floors would be called "floor-1" and
    // the list would be refused as ambiguous.
    floors[1]["id"] = "floor-0";
    return floors;
}

// A room of the valid request changed by `change`.
TarnelRequestBuilder withRoom(
    TarnelRequestBuilder builder, int index, const std::function<void(Json &room)> &change)
{
    // Works on a copy of the rooms and puts the whole array back, since the builder replaces
    // members of the request and not parts of them. The index must name a room the request already
    // has.
    Json rooms = builder.json().at("rooms");
    change(rooms[index]);
    return builder.with("rooms", rooms);
}

// One row of the table: the value to parse and the refusal expected for it. The code defaults to
// "invalid_request", so a row names a code only when it differs, as health without a connection
// does with "unknown_connection".
struct Refusal
{
    // Takes plain Json so that a row can hold a value that is no object at all, which the
    // builder's constructor below does not cover.
    Refusal(const char *name, Json value, QString message, QString code = u"invalid_request"_s)
        : name(name)
        , value(std::move(value))
        , message(std::move(message))
        , code(std::move(code))
    {
    }
    Refusal(const char *name, const TarnelRequestBuilder &request, QString message,
        QString code = u"invalid_request"_s)
        : Refusal(name, request.json(), std::move(message), std::move(code))
    {
    }

    const char *name;
    Json value;
    QString message;
    QString code;
};

// One row per message of the format, in the order the checks run.
TEST(ViewerTarnelRequestTest, RefusesEachFaultWithItsMessageInCheckOrder)
{
    // A row with a single fault pins down the message. The last row has two, a bad request id and
    // 1,001 rooms, and pins down the order: the rooms are reported, so their count is checked
    // before the id. Moving a check in the parser can therefore change the message even when the
    // same requests are refused.
    const Refusal rows[] = {
        { "not an object", Json::array(), kNotARequest },
        { "schemaVersion 2", valid("sync").with("schemaVersion", 2), kVersion },
        { "schemaVersion as text", valid("sync").with("schemaVersion", "1"), kVersion },
        { "action delete", valid("sync").with("action", "delete"), kVersion },
        { "overview null", valid("open").with("projectOverview", nullptr), kOverview },
        { "overview with sync", valid("sync").with("projectOverview", true), kOverview },
        { "rooms missing", valid("sync").without("rooms"), kRooms },
        { "1,001 rooms", valid("sync").withRooms(1001), kRooms },
        { "room not an object", valid("sync").with("rooms", Json::array({ 1 })), kRoomOrder },
        { "room sortOrder 5.0",
            withRoom(valid("sync"), 0, [](Json &room) { room["sortOrder"] = 5.0; }), kRoomOrder },
        { "room id upper case",
            withRoom(valid("sync"), 0,
                [](Json &room) { room["id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }),
            kIdentity },
        { "two rooms with one id",
            withRoom(valid("sync"), 1, [](Json &room) { room["id"] = tarnelRoomId(0); }),
            kDuplicateRoom },
        { "room name blank", withRoom(valid("sync"), 0, [](Json &room) { room["name"] = " "; }),
            kName },
        { "room floor level id with a slash",
            withRoom(valid("sync"), 0, [](Json &room) { room["floorLevelId"] = "a/b"; }), kTarget },
        { "open without a selected room", valid("open").without("selectedRoomId"), kSelectedRoom },
        { "selected room of another project", valid("sync").with("selectedRoomId", tarnelRoomId(9)),
            kSelectedRoom },
        { "health without a connection", valid("health").without("connectionId"), kNoConnection,
            u"unknown_connection"_s },
        { "retarget without its expected project", valid("retarget").without("expectedProjectId"),
            kTarget },
        { "retarget of another connection",
            valid("retarget").with("expectedConnectionId", tarnelRoomId(5)), kRetarget },
        { "retarget with mappings", valid("retarget").with("roomMappings", nullptr), kRetarget },
        { "retarget to another project", valid("retarget").with("korvaneProjectId", "project-2"),
            kRetarget },
        { "retarget without an attestation", valid("retarget").without("sourceAttestation"),
            kRetarget },
        { "retarget with a null marker", valid("retarget").with("tarnelBindingMarkerId", nullptr),
            kIdentity },
        { "retarget without floors", valid("retarget").without("floors"), kFloorList },
        { "retarget with 41 floors", valid("retarget").with("floors", floorsNamed(41)),
            kFloorList },
        { "floor sortOrder -1",
            valid("retarget").with("floors", Json::array({ floor("floor-1", "P", -1) })), kFloors },
        { "floor names apart only in case",
            valid("retarget")
                .with(
                    "floors", Json::array({ floor("floor-1", "Klet"), floor("floor-2", "KLET") })),
            kAmbiguousFloors },
        { "two floors with one id",
            valid("retarget")
                .with("floors",
                    Json::array({ floor("floor-1", "Klet"), floor("floor-1", "Pritličje") })),
            kAmbiguousFloors },
        { "floor name holding U+007F",
            valid("retarget").with("floors", Json::array({ floor("floor-1", "Klet\x7f") })),
            kAmbiguousFloors },
        { "floor name of 61 characters",
            valid("retarget")
                .with("floors", Json::array({ floor("floor-1", std::string(61, 'e')) })),
            kAmbiguousFloors },
        { "room on an unknown floor",
            valid("retarget").with("floors", Json::array({ floor("floor-2", "Klet") })),
            kUnknownFloor },
        { "sync naming an expected connection", valid("sync").with("expectedConnectionId", nullptr),
            kRetargetKey },
        { "connect with mappings", valid("connect").with("roomMappings", Json::array()),
            kSharedLink },
        { "bind with a project but no mappings", valid("bind").with("korvaneProjectId", "p-1"),
            kSharedLink },
        { "bind with mappings but no project",
            valid("bind").with("roomMappings", Json::array({ mapping(0, "s-1") })), kTarget },
        { "a mapping that is no object",
            valid("bind").with("korvaneProjectId", "p-1").with("roomMappings", Json::array({ 3 })),
            kMapping },
        { "a mapping's room as a number",
            valid("bind")
                .with("korvaneProjectId", "p-1")
                .with("roomMappings", Json::array({ Json{ { "sourceRoomId", 1 } } })),
            kIdentity },
        { "two mappings to one space",
            valid("bind")
                .with("korvaneProjectId", "p-1")
                .with("roomMappings", Json::array({ mapping(0, "s-1"), mapping(1, "s-1") })),
            kDuplicateMapping },
        { "open of a shared link missing a room",
            valid("open")
                .with("korvaneProjectId", "p-1")
                .with("roomMappings", Json::array({ mapping(0, "s-1") })),
            kIncompleteMapping },
        { "bad request id", valid("sync").with("requestId", "x"), kIdentity },
        { "bad company id", valid("sync").with("companyId", 1), kIdentity },
        { "bad project name", valid("sync").with("projectName", std::string(81, 'p')), kName },
        { "bad request id and 1,001 rooms", valid("sync").with("requestId", "x").withRooms(1001),
            kRooms },
    };
    for (const Refusal &row : rows) {
        SCOPED_TRACE(row.name);
        // Caught by hand because EXPECT_THROW would confirm the type but not give access to the
        // code and message. An exception of another type leaves the loop and fails the test.
        try {
            ViewerTarnelRequest::fromJson(row.value);
            // Records the failure without ending the test, so the rows after it still run.
            ADD_FAILURE() << "accepted";
        } catch (const ViewerTarnelBridgeException &failure) {
            EXPECT_EQ(failure.code(), row.code);
            EXPECT_EQ(failure.message(), row.message);
        }
    }
}

// Several rows sit one step inside a limit that is refused elsewhere: 1,000 rooms against 1,001,
// 40 floors against 41, and floor names of 60 characters against 61.
TEST(ViewerTarnelRequestTest, AcceptsTheEdgesOfEveryRule)
{
    // A plain drawing with a single path. The next test passes an icon with a script element,
    // which is dropped while its request is still accepted.
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M1 1h2"/></svg>)";
    struct Case
    {
        const char *name;
        TarnelRequestBuilder request;
    };
    // Two rows are easy to misread. A schemaVersion of 1.0 passes, although a room's sortOrder of
    // 5.0 is refused. A bind may map just one of the rooms, while an open with the same single
    // mapping is refused as incomplete.
    const Case cases[] = {
        { "schemaVersion 1.0", valid("sync").with("schemaVersion", 1.0) },
        { "1,000 rooms", valid("sync").withRooms(1000) },
        { "room sortOrder 100,000",
            withRoom(valid("sync"), 0, [](Json &room) { room["sortOrder"] = 100000; }) },
        { "open of the whole project",
            valid("open").without("selectedRoomId").with("projectOverview", true) },
        { "capabilities without a connection", valid("capabilities") },
        { "connect without a connection", valid("connect") },
        { "bind of a shared link covering one room",
            valid("bind")
                .with("korvaneProjectId", "p-1")
                .with("roomMappings", Json::array({ mapping(0, "s-1") })) },
        { "retarget with 40 floors", valid("retarget").with("floors", floorsNamed(40)) },
        { "retarget with a floor name of 60 characters",
            valid("retarget")
                .with("floors", Json::array({ floor("floor-1", std::string(60, 'e')) })) },
        { "retarget with an attestation of 2,000 characters",
            valid("retarget").with("sourceAttestation", std::string(2000, 'a')) },
        { "room with a safe icon",
            withRoom(valid("sync"), 0, [&](Json &room) { room["iconSvg"] = svg; }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(ViewerTarnelRequest::fromJson(c.request.json()));
    }
}

TEST(ViewerTarnelRequestTest, KeepsWhatItTakesAndDropsOptionalDecorations)
{
    // Room 0 mixes good values with ones that have to be cleaned: names with outer spaces, a floor
    // order given as text and an icon holding a script. Room 1 has a null floor name and a
    // negative floor order.
    const Json rooms = Json::array({
        Json{ { "id", tarnelRoomId(0) }, { "name", "  Kuhinja " }, { "sortOrder", 3 },
            { "floorLevelId", "floor-1" }, { "floorName", " Pritličje " },
            { "floorSortOrder", "3" }, { "iconKey", "kitchen" },
            { "iconSvg", "<svg><script/></svg>" } },
        Json{ { "id", tarnelRoomId(1) }, { "name", "Soba" }, { "sortOrder", 0 },
            { "floorSortOrder", -4 }, { "floorName", nullptr } },
    });
    // Adds three more oddities that must not cause a refusal: a whole number written as 1.0, an
    // attestation one character over the 2,000 that a retarget accepts, and a member the format
    // does not know.
    const ViewerTarnelRequest request =
        ViewerTarnelRequest::fromJson(valid("sync")
                                          .with("rooms", rooms)
                                          .with("structureVersion", 1.0)
                                          .with("sourceAttestation", std::string(2001, 'a'))
                                          .with("unknownMember", true)
                                          .json());
    EXPECT_EQ(request.action, ViewerTarnelAction::sync);
    EXPECT_EQ(request.requestId, QString::fromLatin1(testing::kTarnelRequestId));
    EXPECT_EQ(request.projectName, u"Hiša Novak"_s);
    ASSERT_EQ(request.rooms.size(), 2);
    // Shows the cleaning field by field. "  Kuhinja " and " Pritličje " lose their outer spaces
    // and the number 3 stays the sort order. The floor order "3" is text and becomes 0, and the
    // icon with the script ends as nullopt while its key "kitchen" stays.
    EXPECT_EQ(request.rooms[0],
        (ViewerTarnelRoom{ QString::fromStdString(tarnelRoomId(0)), u"Kuhinja"_s, 3, u"floor-1"_s,
            u"Pritličje"_s, 0, u"kitchen"_s, std::nullopt }));
    // A room's floorSortOrder may be negative, unlike the sortOrder in the floors list of a
    // retarget, where -1 is refused.
    EXPECT_EQ(request.rooms[1].floorSortOrder, -4);
    // A null floor name reads the same as one that was never sent.
    EXPECT_EQ(request.rooms[1].floorName, std::nullopt);
    EXPECT_EQ(request.connectionId, QString::fromLatin1(testing::kTarnelConnectionId));
    // The version arrived as 1.0 and is stored as the integer 1.
    EXPECT_EQ(request.structureVersion, 1);
    EXPECT_EQ(request.sourceAttestation, std::nullopt); // too long, and no retarget asks for it
    EXPECT_FALSE(request.projectOverview);
    EXPECT_TRUE(request.floors.isEmpty());
    EXPECT_EQ(request.korvaneProjectId, std::nullopt);
}

TEST(ViewerTarnelRequestTest, ReadsTheTargetOfARetargetAndOfASharedLink)
{
    // Naming a target project is allowed here because it equals the expected one; "project-2" in
    // its place is refused with kRetarget.
    const ViewerTarnelRequest retarget =
        ViewerTarnelRequest::fromJson(valid("retarget")
                                          .with("tarnelBindingMarkerId", tarnelRoomId(7))
                                          .with("korvaneProjectId", "project-1")
                                          .with("projectOverview", true)
                                          .json());
    EXPECT_EQ(retarget.korvaneProjectId, u"project-1"_s);
    EXPECT_EQ(retarget.expectedProjectId, u"project-1"_s);
    // The two have to be equal, so a retarget cannot be aimed at a connection other than the one
    // it names.
    EXPECT_EQ(retarget.expectedConnectionId, retarget.connectionId);
    EXPECT_EQ(retarget.tarnelBindingMarkerId, QString::fromStdString(tarnelRoomId(7)));
    EXPECT_EQ(retarget.floors, (QList<KorvaneFloorLevel>{ { u"floor-1"_s, u"Pritličje"_s, 0 } }));
    EXPECT_EQ(retarget.sourceAttestation, u"tarnel-attestation"_s);
    // The overview flag is taken with a retarget as well as with an open, while a sync that
    // carries it is refused.
    EXPECT_TRUE(retarget.projectOverview);

    // Maps both rooms, as an open through a shared link must, and lists room 1 first to make the
    // order visible.
    const ViewerTarnelRequest open = ViewerTarnelRequest::fromJson(
        valid("open")
            .with("korvaneProjectId", "p-1")
            .with("roomMappings", Json::array({ mapping(1, "s-2"), mapping(0, "s-1") }))
            .json());
    EXPECT_EQ(open.korvaneProjectId, u"p-1"_s);
    // The mappings keep the order of the request and are not sorted by room, so room 1 still comes
    // first.
    EXPECT_EQ(open.roomMappings,
        (QList<ViewerTarnelRoomMapping>{ { QString::fromStdString(tarnelRoomId(1)), u"s-2"_s },
            { QString::fromStdString(tarnelRoomId(0)), u"s-1"_s } }));
    // The selected room comes from its own member and not from the first mapping: it is room 0,
    // although the list starts with room 1.
    EXPECT_EQ(open.selectedRoomId, QString::fromStdString(tarnelRoomId(0)));
}

} // namespace korvane::viewer_tarnel_request_test
