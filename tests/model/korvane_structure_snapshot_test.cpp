/*
 * Reads a project structure of floors, rooms, floor plans and door plans from JSON and checks its
 * rules, both within one record and between records. snapshotJson builds a good structure,
 * floorPlan and room build parts for it, and the table test breaks one thing at a time and
 * compares the failure text. That text tells which level refused: the structure, a room, a floor
 * plan or the door plans. A last test covers the JSON form of a single room.
 */
#include "model/korvane_structure_snapshot.h"

#include "base/sha256.h"
#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Only the floor id and name vary, because these tie a plan to its floor: the id must belong to a
// listed floor and the name must equal that floor's name, letter case included. The other values
// are fixed ones that pass the plan's own rules.
Json floorPlan(const std::string &floorId, const std::string &name)
{
    return { { "floorId", floorId }, { "name", name },
        { "sourceCompanyId", "0f8fad5b-d9cb-469f-a165-70867728950e" },
        { "sourceProjectId", "7c9e6679-7425-40de-944b-e07fc1f90ae7" },
        { "sha256", std::string(64, 'b') }, { "byteLength", 1000 }, { "mimeType", "image/png" },
        { "width", 10 }, { "height", 10 }, { "updatedAt", "2024-05-01T08:00:00Z" } };
}

// The entries differ on purpose in their optional keys: f1 has no sortOrder, r1 has a floor but no
// space id, and r2 has a space id but no floor. The tests change this structure by index, so the
// order of floors and rooms matters to them.
Json snapshotJson()
{
    return {
        { "version", 3 }, { "projectId", "cloud-1" }, { "projectName", "Hiša Novak" },
        { "updatedAt", "2024-05-01T10:00:00+02:00" },
        { "floors",
            Json::array({ { { "id", "f1" }, { "name", "Pritličje" } },
                { { "id", "f2" }, { "name", "Klet" }, { "sortOrder", 1 } } }) },
        { "floorPlans", Json::array({ floorPlan("f1", "Pritličje") }) },
        { "rooms",
            Json::array({ { { "id", "r1" }, { "name", "Kuhinja" }, { "floorLevelId", "f1" } },
                { { "id", "r2" }, { "name", "Klet" }, { "spaceId", "s2" }, { "sortOrder", 2 } } }) }
    };
}

// The smallest room that is accepted, with no floor and no space id.
Json room(const std::string &id)
{
    return { { "id", id }, { "name", "Soba" } };
}

} // namespace

TEST(KorvaneStructureSnapshot, ReadsAWholeStructure)
{
    // One source is used three times and loses keys on the way, so the order of the steps below
    // matters.
    Json source = snapshotJson();
    source["doorPlans"] = Json::array({ { { "schemaVersion", 1 }, { "sourceCompanyId", "c" },
        { "sourceProjectId", "p" }, { "floorId", "f1" }, { "planSha256", std::string(64, 'c') },
        { "planRevision", "1" }, { "doors", Json::array() } } });
    const KorvaneStructureSnapshot snapshot = KorvaneStructureSnapshot::fromJson(source);
    EXPECT_EQ(snapshot.version, 3);
    EXPECT_TRUE(snapshot.updatedAt.isUtc); // kept as parsed, not moved to local time
    ASSERT_EQ(snapshot.floors.size(), 2);
    EXPECT_EQ(snapshot.floors[1].sortOrder, 1);
    ASSERT_EQ(snapshot.rooms.size(), 2);
    // r1 names no space, so its id is put behind a fixed prefix; r2 keeps the space id it was
    // given.
    EXPECT_EQ(snapshot.rooms[0].effectiveSpaceId(), QStringLiteral("tarnel-r1"));
    EXPECT_EQ(snapshot.rooms[1].effectiveSpaceId(), QStringLiteral("s2"));
    ASSERT_TRUE(snapshot.doorPlans.has_value());
    EXPECT_EQ(snapshot.doorPlans->size(), 1);

    source.erase("floorPlans");
    source.erase("doorPlans");
    const KorvaneStructureSnapshot bare = KorvaneStructureSnapshot::fromJson(source);
    EXPECT_TRUE(bare.floorPlans.isEmpty());
    // A missing floorPlans key reads as an empty list, while a missing doorPlans key stays
    // distinguishable from an empty list.
    EXPECT_FALSE(bare.doorPlans.has_value());

    source.erase("rooms");
    // Unlike the two plan keys, rooms is required. Only the fact of a failure is checked here, not
    // its text.
    EXPECT_TRUE(failureOf([&] { KorvaneStructureSnapshot::fromJson(source); }).has_value());
}

TEST(KorvaneStructureSnapshot, RefusesWithTheStructureMessages)
{
    using Edit = std::function<void(Json &)>;
    // A null message marks a case that must be accepted. Such cases stand beside their refused
    // neighbours to fix a bound from both sides: a room order of 100000 passes and 100001 does
    // not.
    const struct
    {
        const char *name;
        Edit edit;
        const char *message;
    } cases[] = {
        { "version 0", [](Json &s) { s["version"] = 0; }, "Invalid project structure." },
        { "plan name differs in case", [](Json &s) { s["floorPlans"][0]["name"] = "pritličje"; },
            "Invalid project structure." },
        { "plan of an unknown floor",
            [](Json &s) { s["floorPlans"][0] = floorPlan("f9", "Pritličje"); },
            "Invalid project structure." },
        { "two plans for one floor",
            [](Json &s) { s["floorPlans"].push_back(floorPlan("f1", "Pritličje")); },
            "Invalid project structure." },
        { "repeated floor",
            [](Json &s) {
                // Same id and name as the first floor, so the plan for f1 still matches and only
                // the repeated id is wrong.
                s["floors"].push_back({ { "id", "f1" }, { "name", "Pritličje" } });
            },
            "Invalid project structure." },
        { "blank floor name", [](Json &s) { s["floors"][1]["name"] = " "; },
            "Invalid project structure." },
        { "floor id of 101", [](Json &s) { s["floors"][1]["id"] = std::string(101, 'f'); },
            "Invalid project structure." },
        { "room of an unknown floor", [](Json &s) { s["rooms"][0]["floorLevelId"] = "f9"; },
            "Invalid project structure." },
        { "repeated room", [](Json &s) { s["rooms"].push_back(room("r1")); },
            "Invalid project structure." },
        { "rooms a and b",
            [](Json &s) {
                // The counterpart of the next case: two rooms without space ids get different
                // derived ones, tarnel-a and tarnel-b, and pass.
                s["rooms"] = { room("a"), room("b") };
            },
            nullptr },
        { "space ids collide",
            [](Json &s) {
                Json linked = room("b");
                // Room a has no space id and so resolves to tarnel-a, the very id that room b
                // states outright. The ids must be unique after this derivation, not just as
                // written.
                linked["spaceId"] = "tarnel-a";
                s["rooms"] = { room("a"), linked };
            },
            "Invalid project structure." },
        { "blank project name", [](Json &s) { s["projectName"] = "\u00a0"; },
            "Invalid project structure." },
        { "project name of 81", [](Json &s) { s["projectName"] = std::string(81, 'p'); },
            "Invalid project structure." },
        { "room order 100000", [](Json &s) { s["rooms"][0]["sortOrder"] = 100000; }, nullptr },
        { "room order 100001", [](Json &s) { s["rooms"][0]["sortOrder"] = 100001; },
            "Invalid room structure." },
        { "room id with a blank", [](Json &s) { s["rooms"][0]["id"] = "r 1"; },
            "Invalid room structure." },
        { "room id of 101", [](Json &s) { s["rooms"][0]["id"] = std::string(101, 'r'); },
            "Invalid room structure." },
        { "room space id with a slash", [](Json &s) { s["rooms"][0]["spaceId"] = "s/1"; },
            "Invalid room structure." },
        { "room without name", [](Json &s) { s["rooms"][0]["name"] = ""; },
            "Invalid room structure." },
        { "room icon of 32769", [](Json &s) { s["rooms"][0]["iconSvg"] = std::string(32769, 'i'); },
            "Invalid room structure." },
        { "bad floor plan", [](Json &s) { s["floorPlans"][0]["width"] = 0; },
            "Invalid Tarnel floor-plan metadata." },
        { "bad door plans", [](Json &s) { s["doorPlans"] = Json::object(); },
            "Invalid prepared door plans." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Rebuilt for each case, since the edit changes it in place.
        Json source = snapshotJson();
        testCase.edit(source);
        EXPECT_EQ(messageOf([&] { KorvaneStructureSnapshot::fromJson(source); }),
            testCase.message ? testCase.message : "(no failure)");
    }
}

TEST(KorvaneStructureRoom, WritesOptionalKeysOnlyWhenSet)
{
    // The unknown key is accepted on reading and is gone from the text written below.
    const KorvaneStructureRoom room = KorvaneStructureRoom::fromJson(
        json(R"({"id":"r1","name":"Kuhinja","iconKey":"kitchen","spaceId":"s1","unknown":1})"));
    // sortOrder is written even though the input lacked it, with its default of 0; the floor and
    // the inline icon, which are not set, leave no key behind.
    EXPECT_EQ(writeJson(room.toJson()),
        R"({"id":"r1","name":"Kuhinja","sortOrder":0,"iconKey":"kitchen","spaceId":"s1"})");
    EXPECT_EQ(KorvaneStructureRoom::fromJson(room.toJson()), room);
}
