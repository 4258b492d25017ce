/*
 * Checks reading door settings from JSON and writing them back. Reading is forgiving: a value that
 * cannot be used leaves the field at its default, yet toJson() still writes the original value, so
 * a round trip does not lose it. Writing follows a fixed key order and leaves out a sliding_glass
 * of false and a sidelight of none. The other tests cover the defaults, the names of enum values
 * and the opening label, which depends on the door type as well as on the opening.
 */
#include "markers/tarnel_floor_plan_door_settings.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

Json parsed(const char *text)
{
    return parseJson(std::string_view(text));
}

} // namespace

TEST(TarnelFloorPlanDoorSettings, ReadsAndWritesBackWhatItCannotUse)
{
    const struct
    {
        const char *input;
        // Compared as text, so key order and number format count too: a rotation is written as
        // 270.0, not 270. Alignment and rotation are written even if the input lacks them, but the
        // default rotation must not replace an unusable "90".
        const char *written; // compact JSON, keys in order
        // Matching is case-sensitive: "Sliding" falls back to wrapFrame, though "Sliding" is what
        // gets written.
        TarnelFloorPlanDoorType type;
        // Tells a type that was read from the fallback. An unknown type counts as not given.
        bool hasType;
        // Kept as read, so -90 and 720 stay as they are; a string counts as 0.
        double rotation;
        // Brought into one turn, and this is the value toJson() writes: -90 gives 270 and 720
        // gives 0.
        double normalizedRotation;
        // The unusable "yes" reads as false but is written back, while a real false is dropped.
        bool slidingGlass;
        // The same rule: "none" is dropped as the default, "top" is unknown and therefore kept.
        TarnelFloorPlanDoorSidelight sidelight;
    } cases[] = {
        { "{}", R"({"alignment":"center","rotation":0.0})", TarnelFloorPlanDoorType::wrapFrame,
            false, 0, 0, false, TarnelFloorPlanDoorSidelight::none },
        { R"({"type":"Sliding"})", R"({"type":"Sliding","alignment":"center","rotation":0.0})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"type":"sliding","rotation":-90})",
            R"({"type":"sliding","alignment":"center","rotation":270.0})",
            TarnelFloorPlanDoorType::sliding, true, -90, 270, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"rotation":720})", R"({"alignment":"center","rotation":0.0})",
            TarnelFloorPlanDoorType::wrapFrame, false, 720, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"rotation":"90"})", R"({"rotation":"90","alignment":"center"})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"sliding_glass":false})", R"({"alignment":"center","rotation":0.0})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"sliding_glass":"yes"})",
            R"({"sliding_glass":"yes","alignment":"center","rotation":0.0})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"sliding_glass":true,"sidelight":"none"})",
            R"({"alignment":"center","rotation":0.0,"sliding_glass":true})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, true,
            TarnelFloorPlanDoorSidelight::none },
        { R"({"sidelight":"top"})", R"({"sidelight":"top","alignment":"center","rotation":0.0})",
            TarnelFloorPlanDoorType::wrapFrame, false, 0, 0, false,
            TarnelFloorPlanDoorSidelight::none },
        // Unknown keys come first; the settings follow in their fixed order.
        { R"({"sidelight":"both","note":{"a":[1,2]},"hinges":"traditional","type":"glass",)"
          R"("alignment":"side_b","has_transom":true,"opening":"right_outward",)"
          R"("double_leaf_material":"glass_alu","front_opening":"swing","rotation":45.5})",
            R"({"note":{"a":[1,2]},"type":"glass","opening":"right_outward",)"
            R"("double_leaf_material":"glass_alu","front_opening":"swing","hinges":"traditional",)"
            R"("alignment":"side_b","rotation":45.5,"has_transom":true,"sidelight":"both"})",
            TarnelFloorPlanDoorType::glass, true, 45.5, 45.5, false,
            TarnelFloorPlanDoorSidelight::both },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.input);
        const auto doorSettings = TarnelFloorPlanDoorSettings::fromJson(parsed(testCase.input));
        EXPECT_EQ(doorSettings.type, testCase.type);
        EXPECT_EQ(doorSettings.hasType, testCase.hasType);
        EXPECT_EQ(doorSettings.rotation, testCase.rotation);
        EXPECT_EQ(doorSettings.normalizedRotation(), testCase.normalizedRotation);
        EXPECT_EQ(doorSettings.slidingGlass, testCase.slidingGlass);
        EXPECT_EQ(doorSettings.sidelight, testCase.sidelight);
        EXPECT_EQ(writeJson(doorSettings.toJson()), testCase.written);
    }
}

TEST(TarnelFloorPlanDoorSettings, EmptyMapGivesEveryDefault)
{
    const auto doorSettings = TarnelFloorPlanDoorSettings::fromJson(Json::object());
    // Ties the reader's defaults to those of a default-constructed value; the lines below then
    // name them one by one.
    EXPECT_EQ(doorSettings, TarnelFloorPlanDoorSettings{});
    EXPECT_EQ(doorSettings.opening, TarnelFloorPlanDoorOpening::leftInward);
    EXPECT_EQ(doorSettings.alignment, TarnelFloorPlanWallAlignment::center);
    EXPECT_EQ(doorSettings.frontOpening, TarnelFloorPlanFrontDoorOpening::classic);
    EXPECT_EQ(doorSettings.hinges, TarnelFloorPlanDoorHinges::concealed);
    EXPECT_EQ(doorSettings.doubleLeafMaterial, TarnelFloorPlanDoubleLeafMaterial::paintedMdf);
    // The first four tell whether a value was given, and a default must not look like one.
    // hasTransom is a setting of its own, read from has_transom.
    EXPECT_FALSE(doorSettings.hasOpening || doorSettings.hasFrontOpening || doorSettings.hasHinges
        || doorSettings.hasDoubleLeafMaterial || doorSettings.hasTransom);
    // A value that is no object reads as an empty one.
    EXPECT_EQ(TarnelFloorPlanDoorSettings::fromJson(Json::array()), doorSettings);
}

TEST(TarnelFloorPlanDoorSettings, LabelsAndNames)
{
    // A value has three texts: debugName() gives its name in code, wireValue() its JSON spelling
    // and label() the Slovenian text for people.
    EXPECT_EQ(debugName(TarnelFloorPlanDoorType::wrapFrame),
        QStringLiteral("TarnelFloorPlanDoorType.wrapFrame"));
    EXPECT_EQ(debugName(TarnelFloorPlanDoubleLeafMaterial::glassAlu),
        QStringLiteral("TarnelFloorPlanDoubleLeafMaterial.glassAlu"));
    EXPECT_EQ(
        wireValue(TarnelFloorPlanDoorType::frontIntegrated), QStringLiteral("front_integrated"));
    EXPECT_EQ(label(TarnelFloorPlanDoorType::frontIntegrated),
        QStringLiteral("Pohištveno integrirana vrata"));
    EXPECT_EQ(
        label(TarnelFloorPlanFrontDoorOpening::classic), QStringLiteral("Klasično odpiranje"));
    EXPECT_EQ(label(TarnelFloorPlanDoorHinges::concealed), QStringLiteral("Skriti tečaji"));
    // Left or right combined with inward or outward, then both ways, then sliding left or right.
    EXPECT_EQ(tarnelDoorEnumEntries<TarnelFloorPlanDoorOpening>().size(), 7u);
    EXPECT_EQ(tarnelDoorEnumValue<TarnelFloorPlanDoorOpening>(Json("sliding_right")),
        TarnelFloorPlanDoorOpening::slidingRight);
    // The spelling must match exactly, without trimming, and a number gives std::nullopt instead
    // of an exception.
    EXPECT_EQ(
        tarnelDoorEnumValue<TarnelFloorPlanDoorOpening>(Json(" sliding_right")), std::nullopt);
    EXPECT_EQ(tarnelDoorEnumValue<TarnelFloorPlanDoorOpening>(Json(3)), std::nullopt);
}

TEST(TarnelFloorPlanDoorSettings, OpeningLabelNamesTheHingeOfDoorsSwingingBothWays)
{
    // Doors of type glass_swing, and front_integrated ones with swing_stop, swing both ways
    // whatever the opening says, so the label takes only the hinge side from it: right_outward and
    // right_inward read the same. Other doors get the label of the opening itself. A
    // front_integrated door without front_opening counts as classic.
    const struct
    {
        const char *input;
        // UTF-16, since the labels contain letters beyond ASCII.
        const char16_t *label;
    } cases[] = {
        { R"({"type":"glass_swing","opening":"right_outward"})", u"Tečaj desno · v obe smeri" },
        { R"({"type":"glass_swing"})", u"Tečaj levo · v obe smeri" },
        { R"({"type":"front_integrated","front_opening":"swing_stop","opening":"right_inward"})",
            u"Tečaj desno · v obe smeri" },
        { R"({"type":"front_integrated","front_opening":"classic","opening":"both_ways"})",
            u"V obe smeri" },
        { R"({"type":"front_integrated","opening":"left_outward"})", u"Levo navzven" },
        { R"({"opening":"sliding_left"})", u"Drsno v levo" },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(TarnelFloorPlanDoorSettings::fromJson(parsed(testCase.input)).openingLabel(),
            QString::fromUtf16(testCase.label));
    }
}
