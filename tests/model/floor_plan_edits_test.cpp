/*
 * Tests the edits laid over a floor plan: added markers, patches by marker id, source markers and
 * default sizes. fromJson() checks the JSON and either gives an edits value or throws a
 * FormatException whose message names the fault; toJson() writes the value back. apply() takes one
 * marker's JSON and gives it with its patch and source merged in, or no result when the patch
 * deletes it. remapPhotoTargets() gives edits with photo ids exchanged. The helpers build the
 * edits as JSON text, so a test spells out little more than the part it is about.
 */
#include "model/floor_plan_edits.h"

#include "base/failure.h"
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;

namespace floor_plan_edits_test {
namespace {

Json parse(const std::string &text)
{
    return parseJson(std::string_view(text));
}

// The label P5 agrees with number 5, as a room's must. The outline and outlineClip hold the same
// vertices, so a test that moves the room can tell which of the two follows.
const char kRoom[] =
    R"({"id":"room-1","kind":"room","label":"P5","number":5,"x":0.4,"y":0.5,"sizeFraction":1.5,"roomName":"Kopalnica","roomIconKey":"bath","outline":[{"x":0.3,"y":0.4},{"x":0.5,"y":0.4},{"x":0.5,"y":0.6}],"outlineClip":[{"x":0.3,"y":0.4},{"x":0.5,"y":0.4},{"x":0.5,"y":0.6}]})";
// Carries keys that must survive reading, such as custom and extra. Photo p1 is named both by a
// width reading and in photoCaptureIds, so remapping has two places to change.
const char kDoor[] =
    R"({"id":"door-1","kind":"door","label":"V1","x":0.2,"y":0.3,"doorSpec":{"type":"single","sliding_glass":false,"rotation":90,"custom":[1,2]},"details":{"number":1,"description":"Vhod"},"survey":{"schemaVersion":1,"widthReadings":[{"id":"w1","valueMm":800,"captureId":"p1"}],"photoCaptureIds":["p1","p2"],"extra":"kept"}})";

// Edits with the given additions, patches and sources (JSON texts).
std::string edits(
    const std::string &additions, const std::string &patches = "{}", const std::string &rest = "")
{
    // The rest goes in as it stands before the closing brace, so unless it is empty it must begin
    // with a comma.
    return R"({"schemaVersion":1,"additions":)" + additions + R"(,"patches":)" + patches + rest
        + "}";
}

// An empty result means the edits were accepted. Only a FormatException is turned into text;
// another type of exception escapes and fails the test.
std::string failureOf(const std::string &text)
{
    try {
        FloorPlanEdits::fromJson(parse(text));
    } catch (const FormatException &failure) {
        return failure.message().toStdString();
    }
    return "";
}

} // namespace

TEST(FloorPlanEditsTest, ReadAndWrittenBackIsByteIdentical)
{
    // The comparison is by bytes, so this text already has the key order and number form that
    // toJson() writes, such as 1.0 for a whole size. The patch for anchor-9 names no marker listed
    // here and is kept all the same.
    const std::string text = edits(std::string("[") + kRoom + "," + kDoor + "]",
        R"({"door-1":{"label":"V2","x":0.25},"anchor-9":{"deleted":true}})",
        R"(,"sources":[{"id":"door-2","kind":"door","label":"door-2","x":0.1,"y":0.1,"sizeFractionOverride":2}],"markerSizeDefaults":{"door":1.0,"room":0.5})");
    const FloorPlanEdits read = FloorPlanEdits::fromJson(parse(text));
    EXPECT_EQ(writeJson(read.toJson()), text);
    EXPECT_FALSE(read.isEmpty());
    EXPECT_EQ(FloorPlanEdits::fromJson(read.toJson()), read);
}

TEST(FloorPlanEditsTest, EmptyEditsAndSizeDefaults)
{
    EXPECT_TRUE(FloorPlanEdits().isEmpty());
    EXPECT_EQ(
        writeJson(FloorPlanEdits().toJson()), R"({"schemaVersion":1,"additions":[],"patches":{}})");
    // Null sources count as absent. The wall size is dropped rather than refused, and the whole
    // number 2 comes back as 2.0.
    const auto sized = FloorPlanEdits::fromJson(
        parse(edits("[]", "{}", R"(,"sources":null,"markerSizeDefaults":{"wall":9,"door":2})")));
    EXPECT_FALSE(sized.isEmpty());
    EXPECT_EQ(writeJson(sized.toJson()),
        R"({"schemaVersion":1,"additions":[],"patches":{},"markerSizeDefaults":{"door":2.0}})");
}

TEST(FloorPlanEditsTest, SourcesGetADefaultKindAndLabel)
{
    const auto read = FloorPlanEdits::fromJson(
        parse(edits("[]", "{}", R"(,"sources":[{"id":"s1","x":0.5,"y":0.5,"kind":null}])")));
    ASSERT_EQ(read.sources().size(), 1u);
    EXPECT_EQ(read.sources()[0]["kind"], "door");
    EXPECT_EQ(read.sources()[0]["label"], "s1");
    // An addition gets no such defaults: without a kind it is refused, where the source above
    // became a door.
    EXPECT_EQ(failureOf(edits(R"([{"id":"a1","label":"A","x":0.5,"y":0.5}])")),
        "Invalid mobile floor-plan marker.");
}

TEST(FloorPlanEditsTest, FaultsAndTheirMessages)
{
    // The fields go in after y, so they must begin with a comma. The door is complete without
    // them, which ties a message to what the case added.
    const auto door = [](const std::string &fields) {
        return edits(R"([{"id":"d1","kind":"door","label":"V1","x":0.5,"y":0.5)" + fields + "}]");
    };
    // This room still lacks its label, number and sizeFraction, so a case meant to pass has to add
    // them.
    const auto room = [](const std::string &fields) {
        return edits(
            R"([{"id":"r1","kind":"room","x":0.5,"y":0.5,"roomName":"Soba","roomIconKey":"bed")"
            + fields + "}]");
    };
    // Pairs each text with its expected message, empty when the edits must be accepted. Some cases
    // stand on both sides of a rule: 300 steps pass and 301 do not; a room id of 160 characters
    // passes while a door id of 101 does not; an outline may be empty but may not have two points.
    // A stepCount is accepted on stairs and refused on a door.
    const std::pair<std::string, std::string> cases[] = {
        { "[]", "Invalid mobile floor-plan edits." },
        { R"({"schemaVersion":2,"additions":[],"patches":{}})",
            "Invalid mobile floor-plan edits." },
        { R"({"schemaVersion":1,"additions":{},"patches":{}})",
            "Invalid mobile floor-plan edits." },
        { R"({"schemaVersion":1,"additions":[],"patches":[]})",
            "Invalid mobile floor-plan edits." },
        { edits("[]", "{}", R"(,"sources":{})"), "Invalid mobile floor-plan edits." },
        { edits("[1]"), "Invalid mobile floor-plan marker." },
        { edits(R"([{"id":"d1 ","kind":"door","label":"V","x":0,"y":0}])"),
            "Invalid floor-plan marker identity." },
        { edits(R"([{"id":"","kind":"door","label":"V","x":0,"y":0}])"),
            "Invalid floor-plan marker identity." },
        { edits(R"([{"id":"d1","kind":"door","label":"V","x":0,"y":0}])", "{}",
              R"(,"sources":[{"id":"d1","x":0,"y":0}])"),
            "Invalid mobile floor-plan marker." },
        { edits(R"([{"id":"d1","kind":"window","label":"V","x":0,"y":0}])"),
            "Invalid mobile floor-plan marker." },
        { edits(R"([{"id":"d1","kind":"door","label":"V","x":0}])"),
            "Invalid mobile floor-plan marker." },
        { door(R"(,"rotation":"left")"), "Invalid floor-plan marker configuration." },
        // Optional keys given as null count as absent; a null position does not.
        { door(R"(,"rotation":null,"details":null,"survey":null,"doorSpec":{"hinges":null})"), "" },
        { door(R"(,"deleted":1)"), "Invalid floor-plan marker configuration." },
        { door(R"(,"doorSpec":[])"), "Invalid floor-plan marker fields." },
        { door(R"(,"doorSpec":{"hinges":""})"), "Invalid floor-plan door setting." },
        { door(R"(,"doorSpec":{"has_transom":"no"})"), "Invalid floor-plan door flag." },
        { door(R"(,"doorSpec":{"rotation":"90"})"), "Invalid floor-plan door rotation." },
        { door(R"(,"roomIconKey":"Bath")"), "Invalid floor-plan room icon." },
        { door(R"(,"roomName":7)"), "Invalid floor-plan marker label." },
        { door(R"(,"sizeFraction":4.5)"), "Invalid floor-plan marker size." },
        { door(R"(,"glyphSvg":7)"), "Invalid floor-plan marker artwork." },
        { edits(R"([{"id":")" + std::string(101, 'd')
              + R"(","kind":"door","label":"V","x":0,"y":0}])"),
            "Invalid floor-plan survey marker identity." },
        { room(R"(,"id":")" + std::string(160, 'r')
              + R"(","label":"P1","number":1,"sizeFraction":1)"),
            "" },
        { room(R"(,"label":"P5","number":6,"sizeFraction":1)"), "Invalid floor-plan room marker." },
        { room(R"(,"label":"P5","number":5)"), "Invalid floor-plan room marker." },
        { room(
              R"(,"label":"P5","number":5,"sizeFraction":1,"outline":[{"x":0,"y":0},{"x":1,"y":1}])"),
            "Invalid floor-plan room outline." },
        { room(R"(,"label":"P5","number":5,"sizeFraction":1,"outline":[])"), "" },
        { room(
              R"(,"label":"P5","number":5,"sizeFraction":1,"outline":[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":1,"z":0}])"),
            "Invalid floor-plan room outline fields." },
        { room(
              R"(,"label":"P5","number":5,"sizeFraction":1,"outlineClip":[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":1e9}])"),
            "Invalid floor-plan room outline vertex." },
        { room(
              R"(,"label":"P5","number":5,"sizeFraction":1,"details":{"number":1,"description":"x"})"),
            "Invalid floor-plan marker details." },
        { edits(
              R"([{"id":"s1","kind":"stairs","label":"S","x":0,"y":0,"details":{"number":1,"description":"Glavne","stairsType":"spiral","stepCount":301}}])"),
            "Invalid floor-plan marker details." },
        { edits(
              R"([{"id":"s1","kind":"stairs","label":"S","x":0,"y":0,"details":{"number":1,"description":"Glavne","stairsType":"spiral","stepCount":300}}])"),
            "" },
        { door(R"(,"details":{"number":1,"description":"x","stepCount":3})"),
            "Invalid floor-plan marker details." },
        { edits(
              R"([{"id":"m1","kind":"measure","label":"M","x":0,"y":0,"details":{"number":1,"description":"x","stairsType":"anything"}}])"),
            "" },
        { door(R"(,"survey":{"schemaVersion":2})"), "Invalid floor-plan source survey." },
        { door(R"(,"survey":{"schemaVersion":1,"widthPolicy":"average"})"),
            "Invalid floor-plan source readings." },
        { door(
              R"(,"survey":{"schemaVersion":1,"heightReadings":[{"id":"h","valueMm":1},{"id":"h","valueMm":2}]})"),
            "Invalid floor-plan source reading." },
        { door(R"(,"survey":{"schemaVersion":1,"heightReadings":[{"id":"h","valueMm":100001}]})"),
            "Invalid floor-plan source reading." },
        { door(R"(,"survey":{"schemaVersion":1,"photoCaptureIds":["a","a"]})"),
            "Invalid floor-plan source survey context." },
        { door(R"(,"survey":{"schemaVersion":1,"floorBuildUpMm":1001})"),
            "Invalid floor-plan source survey context." },
        { edits("[]", R"({"d1":{"survey":{}}})"), "Unsupported floor-plan patch field." },
        { edits("[]", R"({"d1":[]})"), "Invalid mobile floor-plan patch." },
        { edits("[]", R"({" d1":{}})"), "Invalid floor-plan marker identity." },
        { edits("[]", R"({"d1":{"x":null}})"), "Invalid floor-plan marker position." },
        { edits("[]", R"({"ghost":{"label":"P7","x":0.2}})"), "" },
        { edits(
              R"([{"id":"d1","kind":"door","label":"V1","x":0.5,"y":0.5}])", R"({"d1":{"x":1.2}})"),
            "Invalid floor-plan marker position." },
        // A patch that relabels a room addition is checked against the room it changes.
        { edits(
              R"([{"id":"r1","kind":"room","label":"P5","number":5,"x":0.5,"y":0.5,"sizeFraction":1,"roomName":"Soba","roomIconKey":"bed"}])",
              R"({"r1":{"label":"P6"}})"),
            "Invalid floor-plan room marker." },
        { edits("[]", "{}", R"(,"markerSizeDefaults":[])"), "Invalid floor-plan marker fields." },
        { edits("[]", "{}", R"(,"markerSizeDefaults":{"room":0})"),
            "Invalid floor-plan marker size." },
    };
    // The patch cases differ by what they change: ghost matches no addition, so its new label P7
    // passes with nothing to compare it to, while relabelling room r1 to P6 fails because its
    // number is still 5.
    for (const auto &[text, message] : cases) {
        // Many cases share a message, so the trace is what tells which text failed.
        SCOPED_TRACE(text);
        EXPECT_EQ(failureOf(text), message);
    }
}

TEST(FloorPlanEditsTest, ValuesThatCannotBeWrittenAsJson)
{
    Json value = parse(edits(R"([{"id":"d1","kind":"door","label":"V1","x":0.5,"y":0.5}])"));
    // JSON text cannot spell infinity, so it is put into the parsed value. It sits under an extra
    // key, which shows that the check reaches beyond the marker's known fields.
    value["additions"][0]["extra"] = std::numeric_limits<double>::infinity();
    try {
        FloorPlanEdits::fromJson(value);
        // Reached only when fromJson() does not throw; without it, accepted edits would let the
        // test pass.
        ADD_FAILURE() << "accepted";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Floor-plan edits must contain valid JSON."));
    }
}

TEST(FloorPlanEditsTest, ApplyMergesPatchesSourcesAndDetails)
{
    const auto read = FloorPlanEdits::fromJson(parse(edits(std::string("[") + kRoom + "]",
        R"({"room-1":{"x":0.5},"gone":{"deleted":true},"door-1":{"label":"V9"}})",
        R"(,"sources":[{"id":"door-1","x":0.1,"y":0.1,"sizeFractionOverride":2,"details":{"number":3,"description":"Iz telefona"}},{"id":"door-2","x":0.1,"y":0.1,"details":{"number":4,"description":"Brez"}}])")));

    // A deleted marker gives an empty result, so a caller has to test for one before reading the
    // marker.
    EXPECT_FALSE(read.apply(parse(R"({"id":"gone","x":0.1})")));

    const Json room = *read.apply(parse(kRoom));
    EXPECT_EQ(room["x"], 0.5);
    // Moving x from 0.4 to 0.5 shifts the outline by 0.1: 0.3 becomes 0.4 and 0.5 becomes 0.6.
    // Such sums need not be exact in binary, hence the tolerance.
    EXPECT_NEAR(room["outline"][0]["x"].get<double>(), 0.4, 1e-12);
    EXPECT_NEAR(room["outline"][2]["x"].get<double>(), 0.6, 1e-12);
    // The patch gives no y, so the outline keeps its own; outlineClip stays where it was even in
    // x.
    EXPECT_EQ(room["outline"][0]["y"], 0.4);
    EXPECT_EQ(room["outlineClip"][0]["x"], 0.3);

    // The source's details count only when the patch relabels the marker.
    const Json relabelled = *read.apply(parse(R"({"id":"door-1","kind":"door","x":0.2,"y":0.2})"));
    EXPECT_EQ(relabelled["label"], "V9");
    EXPECT_EQ(relabelled["number"], 3);
    EXPECT_EQ(relabelled["description"], "Iz telefona");
    // The source's sizeFractionOverride of 2 arrives as the marker's sizeFraction, and neither
    // that key nor a nested details object may be left in the result.
    EXPECT_EQ(relabelled["sizeFraction"], 2);
    EXPECT_FALSE(relabelled.contains("sizeFractionOverride"));
    EXPECT_FALSE(relabelled.contains("details") && relabelled["details"].is_object());

    // door-2 has a source with number 4 but no patch, so the marker gets no number from it.
    const Json unpatched = *read.apply(parse(R"({"id":"door-2","kind":"door","x":0.2,"y":0.2})"));
    EXPECT_FALSE(unpatched.contains("number"));
    // The marker's own details are lifted to its top level without a patch, and its 8 wins over
    // the source's 4.
    const Json own =
        *read.apply(parse(R"({"id":"door-2","details":{"number":8,"description":"Moja"}})"));
    EXPECT_EQ(own["number"], 8);
    EXPECT_EQ(own["description"], "Moja");
}

TEST(FloorPlanEditsTest, RemappingPhotoIds)
{
    const auto read = FloorPlanEdits::fromJson(parse(edits(std::string("[") + kDoor + "]")));
    // p1 maps to itself and the other id is not used by the door, so nothing changes and the
    // result shares its data with the original instead of copying it.
    const auto same = read.remapPhotoTargets({ { QStringLiteral("p1"), QStringLiteral("p1") },
        { QStringLiteral("unknown"), QStringLiteral("x") } });
    EXPECT_TRUE(same.sharesDataWith(read));

    // Two photos become one id here. The list must shrink to a single p9, since fromJson() refuses
    // a repeated photo id.
    const auto merged = read.remapPhotoTargets({ { QStringLiteral("p1"), QStringLiteral("p9") },
        { QStringLiteral("p2"), QStringLiteral("p9") } });
    EXPECT_FALSE(merged.sharesDataWith(read));
    const Json &survey = merged.additions()[0]["survey"];
    EXPECT_EQ(writeJson(survey["photoCaptureIds"]), R"(["p9"])");
    EXPECT_EQ(survey["widthReadings"][0]["captureId"], "p9");
    EXPECT_EQ(survey["extra"], "kept");
    // The original still has both ids: remapping changes a copy, so edits that share data are not
    // altered through one another.
    EXPECT_EQ(read.additions()[0]["survey"]["photoCaptureIds"].size(), 2u);
}

} // namespace floor_plan_edits_test
