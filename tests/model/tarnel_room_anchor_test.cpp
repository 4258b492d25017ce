/*
 * Checks how a JSON list of room anchors is read, validated and written back. Each test starts
 * from the valid entry made by anchor() and changes it, so a failure points to that change.
 * parseTarnelRoomAnchors reports problems at four levels with different messages: the list itself,
 * an entry that is no object, fields of the wrong type, and values that break a rule. messageOf
 * makes these messages comparable and gives "(no failure)" when the list is accepted.
 */
#include "model/tarnel_room_anchor.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A valid entry without the optional roomId. The label is P followed by the number, and the two
// have to agree, so edits to one may need the other.
Json anchor(const std::string &id = "a1")
{
    return { { "id", id }, { "label", "P7" }, { "kind", "room" }, { "number", 7 }, { "x", 0.5 },
        { "y", 0 }, { "sizeFraction", 0.1 }, { "roomName", "Dnevna soba" },
        { "roomIconKey", "living_room" } };
}

} // namespace

TEST(TarnelRoomAnchor, ChecksShapesThenRules)
{
    using Edit = std::function<void(Json &)>;
    // A wrong type or a missing field gives the message ending in "fields"; a well-typed value
    // that breaks a rule gives the shorter one. So number 7.0 fails as a field, since it is not an
    // integer, while label P07 fails as a rule, since 7 is written P7. A null roomId counts as
    // absent, but an empty one is refused. The size must be above 0 and at most 4. The number
    // cases change the label as well, so that the number alone decides.
    const struct
    {
        const char *name;
        Edit edit;
        const char *message;
    } cases[] = {
        { "P7", [](Json &) {}, nullptr },
        { "P07", [](Json &a) { a["label"] = "P07"; }, "Invalid Tarnel room anchor." },
        { "number 7.0", [](Json &a) { a["number"] = 7.0; }, "Invalid Tarnel room anchor fields." },
        { "number as text", [](Json &a) { a["number"] = "7"; },
            "Invalid Tarnel room anchor fields." },
        { "kind door", [](Json &a) { a["kind"] = "door"; }, "Invalid Tarnel room anchor fields." },
        { "no kind", [](Json &a) { a.erase("kind"); }, "Invalid Tarnel room anchor fields." },
        { "room id a number", [](Json &a) { a["roomId"] = 3; },
            "Invalid Tarnel room anchor fields." },
        { "room id null", [](Json &a) { a["roomId"] = nullptr; }, nullptr },
        { "empty room id", [](Json &a) { a["roomId"] = ""; }, "Invalid Tarnel room anchor." },
        { "size 4", [](Json &a) { a["sizeFraction"] = 4; }, nullptr },
        { "size 0", [](Json &a) { a["sizeFraction"] = 0; }, "Invalid Tarnel room anchor." },
        { "size 4.01", [](Json &a) { a["sizeFraction"] = 4.01; }, "Invalid Tarnel room anchor." },
        { "number 0",
            [](Json &a) {
                a["number"] = 0;
                a["label"] = "P0";
            },
            "Invalid Tarnel room anchor." },
        { "number 100000",
            [](Json &a) {
                a["number"] = 100000;
                a["label"] = "P100000";
            },
            nullptr },
        { "id with a blank", [](Json &a) { a["id"] = "a1 "; }, "Invalid Tarnel room anchor." },
        { "id of 161", [](Json &a) { a["id"] = std::string(161, 'i'); },
            "Invalid Tarnel room anchor." },
        { "room name of 241", [](Json &a) { a["roomName"] = std::string(241, 'r'); },
            "Invalid Tarnel room anchor." },
        { "empty room name", [](Json &a) { a["roomName"] = ""; }, nullptr },
        { "upper-case icon key", [](Json &a) { a["roomIconKey"] = "Living"; },
            "Invalid Tarnel room anchor." },
        { "x beyond", [](Json &a) { a["x"] = -0.1; }, "Invalid Tarnel room anchor." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh copy for each case keeps one edit from leaking into the next.
        Json entry = anchor();
        testCase.edit(entry);
        EXPECT_EQ(messageOf([&] { parseTarnelRoomAnchors(Json::array({ entry })); }),
            testCase.message ? testCase.message : "(no failure)");
    }
}

TEST(TarnelRoomAnchor, ReadsListsAndWritesItsKeysInOrder)
{
    Json entry = anchor();
    // Added after the other keys, yet expected ahead of roomName in the output: the writer uses
    // its own order, not that of the input. The unknown key extra is dropped, and the integer y of
    // 0 comes out as 0.0.
    entry["roomId"] = "r1";
    entry["extra"] = 1;
    const QList<TarnelRoomAnchor> anchors =
        parseTarnelRoomAnchors(Json::array({ entry, anchor("a2") }));
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_EQ(writeJson(anchors[0].toJson()),
        R"({"id":"a1","label":"P7","kind":"room","number":7,"x":0.5,"y":0.0,"sizeFraction":0.1,)"
        R"("roomId":"r1","roomName":"Dnevna soba","roomIconKey":"living_room"})");
    // What is written must read back as equal anchors, including the second one without a roomId.
    EXPECT_EQ(parseTarnelRoomAnchors(tarnelRoomAnchorsToJson(anchors)), anchors);

    EXPECT_EQ(messageOf([] { parseTarnelRoomAnchors(Json::object()); }),
        "Invalid Tarnel room anchor packet.");
    // 501 entries are one too many for a list. They share number and label and differ by id alone,
    // so the 500 accepted below also show that numbers may repeat.
    Json tooMany = Json::array();
    for (int i = 0; i < 501; ++i) {
        tooMany.push_back(anchor("a" + std::to_string(i)));
    }
    EXPECT_EQ(
        messageOf([&] { parseTarnelRoomAnchors(tooMany); }), "Invalid Tarnel room anchor packet.");
    // Removes the element at index 500, the last one, which leaves exactly the permitted 500.
    tooMany.erase(500);
    EXPECT_EQ(parseTarnelRoomAnchors(tooMany).size(), 500);
    EXPECT_EQ(messageOf([] { parseTarnelRoomAnchors(Json::array({ "a1" })); }),
        "Invalid Tarnel room anchor entry.");
    // Both entries have the id a1, which is what makes them duplicates.
    EXPECT_EQ(messageOf([] {
        parseTarnelRoomAnchors(Json::array({ anchor(), anchor() }));
    }),
        "Duplicate Tarnel room anchor.");
}
