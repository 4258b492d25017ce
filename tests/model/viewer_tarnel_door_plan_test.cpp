/*
 * Pins down how prepared door plans are read from JSON, what is refused with which message, and
 * what is written back. Small builders produce a valid door and plan, and table tests apply one
 * edit to a new copy and compare the resulting message. The other tests follow valid input through
 * fromJson and toJson, covering defaults, dropped keys and lists of plans. Many limits are probed
 * on both sides, so changing one in the reader means changing its pair of cases here.
 */
#include "model/viewer_tarnel_door_plan.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

const char *const kGlyph = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h4\"/></svg>";

// The smallest valid door. Its y is the integer 1, which is both the upper bound and a value that
// has to come back as 1.0.
Json door(const std::string &id = "d1")
{
    return { { "id", id }, { "label", "V1" }, { "x", 0.25 }, { "y", 1 } };
}

// The default door has the id d1, so adding another default door() gives a duplicate.
Json plan(Json doors = Json::array({ door() }))
{
    return { { "schemaVersion", 1 }, { "sourceCompanyId", "company" },
        { "sourceProjectId", "project" }, { "floorId", "floor-1" },
        { "planSha256", std::string(64, 'a') }, { "planRevision", "r1" },
        { "doors", std::move(doors) } };
}

Json doors(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(door("d" + std::to_string(i)));
    }
    return list;
}

// A door symbol whose deepest value lies `depth` levels below its root.
Json nestedSpec(int depth)
{
    // Each round wraps the value in one more object: depth 2 gives {"a":{"a":1}}.
    Json value = 1;
    for (int i = 0; i < depth; ++i) {
        value = Json{ { "a", std::move(value) } };
    }
    return value;
}

// The object itself counts as one value, so the loop adds total - 1 keys: 512 gives 511 numbers
// plus their object.
Json specWithValues(int total)
{
    Json door = Json::object();
    for (int i = 1; i < total; ++i) {
        door["k" + std::to_string(i)] = 0;
    }
    return door;
}

} // namespace

// Ids run from d0 upwards without repeats, so the count is the sole reason why 501 is refused.
TEST(ViewerTarnelDoorPlan, ReadsUpTo500Doors)
{
    EXPECT_EQ(ViewerTarnelDoorPlan::fromJson(plan(doors(500))).doors.size(), 500);
    EXPECT_EQ(messageOf([] { ViewerTarnelDoorPlan::fromJson(plan(doors(501))); }),
        "Invalid prepared door plan.");
}

TEST(ViewerTarnelDoor, RefusesEntriesWithTheirMessage)
{
    using Edit = std::function<void(Json &)>;
    const struct
    {
        const char *name;
        Edit edit;
        // Null marks a case that must be accepted.
        const char *message;
    } cases[] = {
        { "id of 100", [](Json &d) { d["id"] = std::string(100, 'i'); }, nullptr },
        { "id of 101", [](Json &d) { d["id"] = std::string(101, 'i'); },
            "Invalid prepared door identity." },
        { "blank id", [](Json &d) { d["id"] = "   "; }, "Invalid prepared door identity." },
        { "label of 81", [](Json &d) { d["label"] = std::string(81, 'l'); },
            "Invalid prepared door identity." },
        { "no label", [](Json &d) { d.erase("label"); }, "Invalid prepared door identity." },
        { "window", [](Json &d) { d["kind"] = "window"; }, "Unknown prepared anchor kind." },
        { "no x", [](Json &d) { d.erase("x"); }, "Invalid prepared door geometry." },
        { "x as text", [](Json &d) { d["x"] = "0.5"; }, "Invalid prepared door geometry." },
        { "y above 1", [](Json &d) { d["y"] = 1.0001; }, "Invalid prepared door geometry." },
        { "rotation beyond", [](Json &d) { d["rotation"] = 360001; },
            "Invalid prepared door geometry." },
        { "rotation at the bound", [](Json &d) { d["rotation"] = -360000; }, nullptr },
        { "size too small", [](Json &d) { d["sizeFraction"] = 0.0009; },
            "Invalid prepared door geometry." },
        { "blank type", [](Json &d) { d["type"] = " "; }, "Invalid prepared door identity." },
        { "door symbol not an object", [](Json &d) { d["doorSpec"] = Json::array(); },
            "Invalid prepared door spec." },
        { "door symbol 8 levels deep", [](Json &d) { d["doorSpec"] = nestedSpec(8); }, nullptr },
        { "door symbol 9 levels deep", [](Json &d) { d["doorSpec"] = nestedSpec(9); },
            "Invalid prepared door spec." },
        { "door symbol of 512 values", [](Json &d) { d["doorSpec"] = specWithValues(512); },
            nullptr },
        { "door symbol of 513 values", [](Json &d) { d["doorSpec"] = specWithValues(513); },
            "Invalid prepared door spec." },
        { "door symbol key of 101",
            [](Json &d) {
                // The value is a harmless number, which leaves the key's length of 101 as the
                // cause.
                d["doorSpec"] = { { std::string(101, 'k'), 1 } };
            },
            "Invalid prepared door spec." },
        { "door symbol text of 4097",
            [](Json &d) {
                // Too long a text has a message of its own, apart from the one for the symbol's
                // total size.
                d["doorSpec"] = { { "type", std::string(4097, 't') } };
            },
            "Invalid door text." },
        { "door symbol over 16384 bytes",
            [](Json &d) {
                // Four texts of 4000 and one of 400 make 16400 characters, over 16384 even before
                // keys and quotes, while each text stays below the refused length of 4097.
                d["doorSpec"] = { { "a", std::string(4000, 't') }, { "b", std::string(4000, 't') },
                    { "c", std::string(4000, 't') }, { "d", std::string(4000, 't') },
                    { "e", std::string(400, 't') } };
            },
            "Invalid prepared door spec." },
        { "door symbol number not finite",
            [](Json &d) {
                // JSON has no notation for NaN, so such a value can come only from an object built
                // in memory.
                d["doorSpec"] = { { "rotation", std::nan("") } };
            },
            "Invalid prepared door JSON." },
        { "survey of schema 2",
            [](Json &d) {
                d["survey"] = { { "schemaVersion", 2 } };
            },
            "Invalid prepared anchor survey." },
        { "survey over 65536 bytes",
            [](Json &d) {
                // The text alone takes up the 65536 bytes, and its quotes and the other key push
                // the survey over.
                d["survey"] = { { "schemaVersion", 1 }, { "n", std::string(65536, 'n') } };
            },
            "Invalid prepared anchor survey." },
        { "repeated survey photo",
            [](Json &d) {
                d["survey"] = { { "schemaVersion", 1 }, { "photoCaptureIds", { "c1", "c1" } } };
            },
            "Invalid prepared anchor photographs." },
        { "blank survey photo",
            [](Json &d) {
                d["survey"] = { { "schemaVersion", 1 }, { "photoCaptureIds", { " " } } };
            },
            "Invalid prepared anchor photographs." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts again from a valid door, so a case shows the effect of its own edit alone.
        Json entry = door();
        testCase.edit(entry);
        // A null message is compared with the text that messageOf gives when nothing was thrown.
        EXPECT_EQ(messageOf([&] { ViewerTarnelDoor::fromJson(entry); }),
            testCase.message ? testCase.message : "(no failure)");
    }
}

// Unknown keys are dropped at the top level of a door but kept inside doorSpec and survey, as
// custom and extra show.
TEST(ViewerTarnelDoor, StoresTheKnownKeysOnlyWithDefaults)
{
    Json entry = door();
    entry["unknown"] = true;
    entry["doorSpec"] = { { "type", "wrap_frame" }, { "custom", { 1, 2 } } };
    entry["glyphSvg"] = kGlyph;
    entry["type"] = "single";
    entry["survey"] = { { "schemaVersion", 1 }, { "photoCaptureIds", { "c1", "c2" } },
        { "extra", "x" } };
    const ViewerTarnelDoor read = ViewerTarnelDoor::fromJson(entry);
    // Compares the exact text, which fixes key order and number form as well. The kind, rotation
    // and sizeFraction values are defaults, since the entry sets none of them.
    EXPECT_EQ(writeJson(read.toJson()),
        R"({"id":"d1","label":"V1","kind":"door","x":0.25,"y":1.0,"rotation":0.0,"sizeFraction":0.055,)"
        R"("type":"single","doorSpec":{"type":"wrap_frame","custom":[1,2]},)"
        R"("glyphSvg":"<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h4\"/></svg>",)"
        R"("survey":{"schemaVersion":1,"photoCaptureIds":["c1","c2"],"extra":"x"}})");
    EXPECT_EQ(read.id(), QStringLiteral("d1"));
    EXPECT_EQ(read.kind(), ViewerTarnelAnchorKind::door);
    EXPECT_EQ(read.doorSettings(), entry["doorSpec"]);
    EXPECT_EQ(read.photoCaptureIds(), QStringList({ QStringLiteral("c1"), QStringLiteral("c2") }));

    // The same entry, still holding its symbol, type and glyph, is read as a measure; those three
    // keys are dropped without an error.
    entry["kind"] = "measure";
    const ViewerTarnelDoor measure = ViewerTarnelDoor::fromJson(entry);
    EXPECT_EQ(measure.kind(), ViewerTarnelAnchorKind::measure);
    for (const char *dropped : { "doorSpec", "type", "glyphSvg" }) {
        EXPECT_FALSE(measure.json.contains(dropped)) << dropped;
    }
    EXPECT_FALSE(measure.doorSettings().has_value());

    Json scripted = door();
    // A glyph with a script element costs the door its glyph, not its place in the plan.
    scripted["glyphSvg"] = "<svg><script/></svg>";
    EXPECT_FALSE(ViewerTarnelDoor::fromJson(scripted).json.contains("glyphSvg"));
    EXPECT_TRUE(ViewerTarnelDoor::fromJson(door()).photoCaptureIds().isEmpty());
}

TEST(ViewerTarnelDoorPlan, RefusesPlansWithTheirMessage)
{
    using Edit = std::function<void(Json &)>;
    // Digest cases fall to two checks: 65 characters fail as an overlong identity text, while
    // upper-case or too few characters fail as an invalid plan.
    const struct
    {
        const char *name;
        Edit edit;
        const char *message;
    } cases[] = {
        { "schema 2", [](Json &p) { p["schemaVersion"] = 2; }, "Invalid prepared door plan." },
        { "no doors", [](Json &p) { p.erase("doors"); }, "Invalid prepared door plan." },
        { "door not an object", [](Json &p) { p["doors"].push_back("d2"); },
            "Invalid prepared anchor." },
        { "repeated door", [](Json &p) { p["doors"].push_back(door()); },
            "Duplicate prepared anchor." },
        { "blank floor", [](Json &p) { p["floorId"] = " "; }, "Invalid prepared door identity." },
        { "company of 101", [](Json &p) { p["sourceCompanyId"] = std::string(101, 'c'); },
            "Invalid prepared door identity." },
        { "no revision", [](Json &p) { p.erase("planRevision"); },
            "Invalid prepared door identity." },
        { "digest of 65", [](Json &p) { p["planSha256"] = std::string(65, 'a'); },
            "Invalid prepared door identity." },
        { "upper-case digest", [](Json &p) { p["planSha256"] = std::string(64, 'A'); },
            "Invalid prepared door plan." },
        { "short digest", [](Json &p) { p["planSha256"] = "abc"; }, "Invalid prepared door plan." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Edits work on a new valid plan, so no case inherits the damage of an earlier one.
        Json source = plan();
        testCase.edit(source);
        EXPECT_EQ(messageOf([&] { ViewerTarnelDoorPlan::fromJson(source); }), testCase.message);
    }
}

TEST(ViewerTarnelDoorPlan, WritesSevenKeysAndChecksBuiltPlans)
{
    Json source = plan();
    source["extra"] = 1;
    const ViewerTarnelDoorPlan read = ViewerTarnelDoorPlan::fromJson(source);
    // Turns the input into the expected output: the unknown key goes, and the door takes the form
    // with defaults filled in.
    source.erase("extra");
    source["doors"] = Json::array({ ViewerTarnelDoor::fromJson(door()).toJson() });
    EXPECT_EQ(read.toJson(), source);
    EXPECT_EQ(ViewerTarnelDoorPlan::fromJson(read.toJson()), read);

    const ViewerTarnelDoorPlan empty = read.withoutDoors();
    EXPECT_TRUE(empty.doors.isEmpty());
    EXPECT_EQ(empty.floorId, read.floorId);

    // A plan assembled in code does not pass through fromJson, so validate() has to find the
    // repeated door. Its message is the general one for plans, not the duplicate message given on
    // reading.
    ViewerTarnelDoorPlan built = read;
    built.doors.append(read.doors.front());
    EXPECT_EQ(messageOf([&] { built.validate(); }), "Invalid prepared door plan.");
}

TEST(ViewerTarnelDoorPlan, ReadsListsOfPlansOnePerFloor)
{
    // Placing floor-2 first shows that the plans keep their input order and are not sorted by
    // floor.
    Json second = plan();
    second["floorId"] = "floor-2";
    const QList<ViewerTarnelDoorPlan> plans =
        parseViewerTarnelDoorPlans(Json::array({ second, plan() }));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_EQ(plans[0].floorId, QStringLiteral("floor-2"));

    Json many = Json::array();
    for (int i = 0; i < 41; ++i) {
        // Plans without doors are valid, so the 41 entries with distinct floors can fail on their
        // number alone.
        Json entry = plan(Json::array());
        entry["floorId"] = "f" + std::to_string(i);
        many.push_back(entry);
    }
    EXPECT_EQ(messageOf([&] { parseViewerTarnelDoorPlans(many); }), "Invalid prepared door plans.");
    // Removing index 40, the last of the 41, leaves the 40 that are still accepted.
    many.erase(40);
    EXPECT_EQ(parseViewerTarnelDoorPlans(many).size(), 40);
    EXPECT_EQ(messageOf([] { parseViewerTarnelDoorPlans(Json::object()); }),
        "Invalid prepared door plans.");
    EXPECT_EQ(messageOf([] { parseViewerTarnelDoorPlans(Json::array({ 1 })); }),
        "Invalid prepared door plan.");
    // Both plans are for floor-1, and a list may hold one plan per floor.
    EXPECT_EQ(messageOf([] {
        parseViewerTarnelDoorPlans(Json::array({ plan(), plan() }));
    }),
        "Duplicate prepared door floor.");
}
