/*
 * Puts one flaw at a time into a valid floor-plan context and checks the message that reading
 * gives. Flaws of form share a single message, while a coordinate out of range brings the message
 * of the position itself. Writing is held to the same rules, so a context changed in memory cannot
 * go out invalid.
 */
#include "model/korvane_floor_plan_context.h"

#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

// Optional does not mean loose: a null anchor id is read as unset, but an empty one is refused.
// Ids of 121 characters and a label of 81 are too long.
TEST(KorvaneFloorPlanContext, ReadsOnlyItsOwnForm)
{
    const Json base =
        json(R"({"schemaVersion":1,"source":"linkedMeasurement","floorPlanCaptureId":"plan-1",
                                 "position":{"x":0.25,"y":0.5},"anchorId":"a1","label":"Kuhinja"})");
    using Edit = std::function<void(Json &)>;
    const struct
    {
        const char *name;
        Edit edit;
        const char *message;
    } cases[] = {
        { "valid", [](Json &) {}, nullptr },
        { "schema 2", [](Json &c) { c["schemaVersion"] = 2; },
            "Invalid floor-plan photo context." },
        { "other source", [](Json &c) { c["source"] = "manual"; },
            "Invalid floor-plan photo context." },
        { "no plan id", [](Json &c) { c.erase("floorPlanCaptureId"); },
            "Invalid floor-plan photo context." },
        { "blank plan id", [](Json &c) { c["floorPlanCaptureId"] = "  "; },
            "Invalid floor-plan photo context." },
        { "plan id of 121", [](Json &c) { c["floorPlanCaptureId"] = std::string(121, 'p'); },
            "Invalid floor-plan photo context." },
        { "position as a list",
            [](Json &c) {
                // Two plain numbers in braces make a JSON array, not an object, so this tests the
                // shape of the position and not its range.
                c["position"] = { 0.1, 0.2 };
            },
            "Invalid floor-plan photo context." },
        { "anchor id of 121", [](Json &c) { c["anchorId"] = std::string(121, 'a'); },
            "Invalid floor-plan photo context." },
        { "empty anchor id", [](Json &c) { c["anchorId"] = ""; },
            "Invalid floor-plan photo context." },
        { "anchor id null", [](Json &c) { c["anchorId"] = nullptr; }, nullptr },
        { "label a number", [](Json &c) { c["label"] = 3; }, "Invalid floor-plan photo context." },
        { "label of 81", [](Json &c) { c["label"] = std::string(81, 'l'); },
            "Invalid floor-plan photo context." },
        { "position outside", [](Json &c) { c["position"]["x"] = 1.5; },
            "Normalized coordinates must be finite values between 0 and 1." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Edits change their argument, so each case starts from its own copy of the valid form.
        Json source = base;
        testCase.edit(source);
        EXPECT_EQ(messageOf([&] { KorvaneFloorPlanContext::fromJson(source); }),
            testCase.message ? testCase.message : "(no failure)");
    }
    EXPECT_EQ(KorvaneFloorPlanContext::fromJson(base).toJson(), base);
}

TEST(KorvaneFloorPlanContext, NeverWritesAnInvalidContext)
{
    // Built directly, so fromJson never sees the label of 81 characters and toJson has to find it.
    KorvaneFloorPlanContext context{ QStringLiteral("plan-1"), { 0.5, 0.5 }, std::nullopt,
        QString(81, u'l') };
    EXPECT_EQ(messageOf([&] { context.toJson(); }), "Invalid floor-plan photo context.");
    context.label.reset();
    // With the label gone the same context can be written, and neither anchorId nor label appears
    // as a key.
    EXPECT_EQ(writeJson(context.toJson()),
        R"({"schemaVersion":1,"source":"linkedMeasurement","floorPlanCaptureId":"plan-1","position":{"x":0.5,"y":0.5}})");
}
