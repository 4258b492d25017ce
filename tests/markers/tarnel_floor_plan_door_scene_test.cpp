/*
 * Pins down the paths that a door's settings turn into: their order, outline, colours and line
 * widths. Expected numbers are written in design units and put through Frame, which works out the
 * scaling on its own, so a wrong scale in the builder shows up as a wrong point. Settings come
 * from settingsOf, verbsOf and pointsOf take a path apart, and the expect helpers compare the
 * parts. Tests pick paths by index, so adding or reordering a path in the builder means changing
 * the indices here. The last two tests check a quarter turn of the scene and the cubics of
 * doorscene::arc.
 */
#include "markers/door_scene_builder_p.h"
#include "markers/tarnel_floor_plan_door_scene.h"
#include "markers/tarnel_floor_plan_door_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace korvane;

namespace {

// Absolute, in output units, where the span of a door is 100 wide. Frame and the builder may round
// the same formula differently, so exact equality would be too strict.
constexpr double kTolerance = 1e-9;

// Keys left out of the text get the reader's defaults, for example an opening of left_inward.
TarnelFloorPlanDoorSettings settingsOf(const char *text)
{
    return TarnelFloorPlanDoorSettings::fromJson(parseJson(std::string_view(text)));
}

// Design units to output units for an unturned door: k = 100 / span about the centre x and
// the wall's centre line.
struct Frame
{
    // The defaults fit the hinged doors tested here; sliding doors use { 320, 160 }.
    double span = 244;
    double centerX = 115;

    double k() const { return 100 / span; }
    // The centre lands on 50 whatever the span. For x = 22 with the defaults: (22 - 115) * 100 /
    // 244 + 50 = 11.885.
    double x(double designX) const { return (designX - centerX) * k() + 50; }
    double y(double designY) const { return (designY - 130.5) * k() + 50; }
    // Wall thickness in design units: always 550/61 output units.
    double wall() const { return 550.0 / 61.0 / k(); }
    // With span 244 the wall is 22 thick, from 119.5 to 141.5. With span 320 it is 28.85 thick, so
    // that it comes out equally thick in the output.
    double top() const { return 130.5 - wall() / 2; }
    double bottom() const { return 130.5 + wall() / 2; }
};

using Verbs = std::string;

// One letter per command, so a single comparison checks the kind, number and order of a path's
// commands.
Verbs verbsOf(const TarnelFloorPlanDoorVisualPath &path)
{
    Verbs verbs;
    for (const auto &command : path.commands) {
        verbs += command.verb;
    }
    return verbs;
}

// Every (x, y) pair of a path, in order.
std::vector<std::pair<double, double>> pointsOf(const TarnelFloorPlanDoorVisualPath &path)
{
    std::vector<std::pair<double, double>> points;
    for (const auto &command : path.commands) {
        // Written as i + 1 < size because the size is unsigned: size - 1 would wrap round for a
        // command without values. A cubic adds three points, its two control points and then its
        // end, so "MLC" yields five points with the end at index 4.
        for (size_t i = 0; i + 1 < command.values.size(); i += 2) {
            points.emplace_back(command.values[i], command.values[i + 1]);
        }
    }
    return points;
}

void expectPoint(const std::pair<double, double> &actual, double x, double y)
{
    EXPECT_NEAR(actual.first, x, kTolerance);
    EXPECT_NEAR(actual.second, y, kTolerance);
}

// A rectangle given in design units, drawn from its top left clockwise and closed.
void expectRect(const TarnelFloorPlanDoorVisualPath &path, const Frame &frame, double x, double y,
    double w, double h)
{
    // Must hold before points[0] to points[3] are read. A fatal failure leaves this helper only;
    // the calling test goes on.
    ASSERT_EQ(verbsOf(path), "MLLLZ");
    const auto points = pointsOf(path);
    expectPoint(points[0], frame.x(x), frame.y(y));
    expectPoint(points[1], frame.x(x + w), frame.y(y));
    expectPoint(points[2], frame.x(x + w), frame.y(y + h));
    expectPoint(points[3], frame.x(x), frame.y(y + h));
}

// Width and dash are compared in output units, so callers pass design lengths times k.
// std::nullopt asks for a path that has no fill or no stroke at all.
void expectStyle(const TarnelFloorPlanDoorVisualPath &path, std::optional<QString> fill,
    std::optional<QString> stroke, double width, double opacity, std::vector<double> dash)
{
    EXPECT_EQ(path.fill, fill);
    EXPECT_EQ(path.stroke, stroke);
    EXPECT_NEAR(path.strokeWidth, width, kTolerance);
    EXPECT_DOUBLE_EQ(path.opacity, opacity);
    ASSERT_EQ(path.dash.size(), dash.size());
    for (size_t i = 0; i < dash.size(); ++i) {
        EXPECT_NEAR(path.dash[i], dash[i], kTolerance);
    }
}

const QString kWall = QStringLiteral("#676a70");
const QString kOutline = QStringLiteral("#b87925");
const QString kGlassOutline = QStringLiteral("#4e94b0");

} // namespace

TEST(TarnelFloorPlanDoorScene, EmptySettingsDrawAWrapFrameDoor)
{
    const Frame frame;
    const double k = frame.k();
    const auto scene = buildTarnelFloorPlanDoorScene(TarnelFloorPlanDoorSettings{}, 0);
    // In order: left wall, right wall, left jamb, right jamb, leaf with its arc, face line.
    ASSERT_EQ(scene.paths.size(), 6u);

    // The wall pieces run from 22 to 65 and from 165 to 208. The leaf spans 70 to 160, which
    // leaves 5 units between leaf and wall on each side.
    expectRect(scene.paths[0], frame, 22, frame.top(), 43, frame.wall());
    expectStyle(scene.paths[0], kWall, std::nullopt, k, 1, {});
    expectRect(scene.paths[1], frame, 165, frame.top(), 43, frame.wall());
    EXPECT_NEAR(frame.wall(), 22, kTolerance);

    // The C-shaped jambs.
    for (int i : { 2, 3 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(verbsOf(scene.paths[i]), "MLLLLLLLZ");
        expectStyle(scene.paths[i], QStringLiteral("#fcfaf6"), kOutline, 2.6 * k, 1, {});
    }
    // The left jamb begins 12 units inside the wall piece that ends at 65, so the two overlap.
    expectPoint(pointsOf(scene.paths[2])[0], frame.x(53), frame.y(frame.top()));
    expectPoint(pointsOf(scene.paths[3])[5], frame.x(165), frame.y(frame.bottom() - 5));

    // The leaf stands straight up from its hinge and its quarter arc comes back to the wall.
    const auto &leaf = scene.paths[4];
    EXPECT_EQ(verbsOf(leaf), "MLC");
    expectStyle(leaf, std::nullopt, kOutline, 4.2 * k, 1, {});
    // A literal beside the formula, 4.2 * 100 / 244 = 1.72131, so that an error in k itself would
    // show.
    EXPECT_NEAR(leaf.strokeWidth, 1.7213, 1e-4);
    const auto leafPoints = pointsOf(leaf);
    expectPoint(leafPoints[0], frame.x(70), frame.y(130.5));
    expectPoint(leafPoints[1], frame.x(70), frame.y(40.5));
    // Control point distance for a quarter circle of radius 1, about 0.5523. With radius 90 the
    // handles are about 49.7 long: one goes right from the leaf's tip, the other up from the
    // closed end at (160, 130.5).
    const double q = 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    expectPoint(leafPoints[2], frame.x(70 + 90 * q), frame.y(40.5));
    expectPoint(leafPoints[3], frame.x(160), frame.y(130.5 - 90 * q));
    expectPoint(leafPoints[4], frame.x(160), frame.y(130.5));

    // The face line is dashed: the door sits on the wall's centre.
    const auto &face = scene.paths[5];
    EXPECT_EQ(verbsOf(face), "ML");
    expectStyle(face, std::nullopt, kOutline, 2.8 * k, 1, { 3 * k, 2.5 * k });
    expectPoint(pointsOf(face)[0], frame.x(165), frame.y(130.5));
    expectPoint(pointsOf(face)[1], frame.x(208), frame.y(130.5));
}

TEST(TarnelFloorPlanDoorScene, RightOutwardMirrorsOnlyTheLeaf)
{
    const Frame frame;
    const auto plain = buildTarnelFloorPlanDoorScene(TarnelFloorPlanDoorSettings{}, 0);
    const auto mirrored =
        buildTarnelFloorPlanDoorScene(settingsOf(R"({"opening":"right_outward"})"), 0);
    ASSERT_EQ(mirrored.paths.size(), plain.paths.size());
    // Path 4, the leaf, is the one left out: the opening changes the hinge and the side of the
    // swing, not the walls, jambs or face line.
    for (int i : { 0, 1, 2, 3, 5 }) {
        EXPECT_EQ(mirrored.paths[i], plain.paths[i]) << i;
    }
    const auto points = pointsOf(mirrored.paths[4]);
    // The hinge is at 160 instead of 70, and the tip is 90 below the wall line instead of above
    // it, as y grows downwards.
    expectPoint(points[0], frame.x(160), frame.y(130.5));
    expectPoint(points[1], frame.x(160), frame.y(220.5));
    expectPoint(points.back(), frame.x(70), frame.y(130.5));
}

TEST(TarnelFloorPlanDoorScene, GlassSwingDoorSwingsBothWays)
{
    const Frame frame;
    const double k = frame.k();
    for (const char *opening : { "left_inward", "left_outward" }) {
        SCOPED_TRACE(opening);
        // The joined string is a temporary that lives to the end of the whole statement, so its
        // c_str() stays valid while settingsOf parses it.
        const auto scene = buildTarnelFloorPlanDoorScene(
            settingsOf(
                (std::string(R"({"type":"glass_swing","opening":")") + opening + "\"}").c_str()),
            0);
        // Walls, arc, second leaf, leaf fill, leaf outline, pivot, face line: no latch.
        ASSERT_EQ(scene.paths.size(), 8u);
        // Without jambs the wall pieces reach right up to the leaf, to 22 + 48 = 70 and from 160.
        expectRect(scene.paths[0], frame, 22, frame.top(), 48, frame.wall());
        expectRect(scene.paths[1], frame, 160, frame.top(), 48, frame.wall());

        const auto &arc = scene.paths[2];
        EXPECT_EQ(verbsOf(arc), "MCC");
        // Half a turn in two cubics. Index 3 is the end of the first one, after the start and two
        // control points: the closed position, halfway between the tip above the wall and the tip
        // below it.
        expectPoint(pointsOf(arc).front(), frame.x(70), frame.y(40.5));
        expectPoint(pointsOf(arc)[3], frame.x(160), frame.y(130.5));
        expectPoint(pointsOf(arc).back(), frame.x(70), frame.y(220.5));

        const auto &second = scene.paths[3];
        EXPECT_EQ(verbsOf(second), "MLLLZ");
        expectStyle(second, std::nullopt, kGlassOutline, 3 * k, 0.85, { 6 * k, 5 * k });
        // Corners 1 and 2 are the far end of the leaf in its other open position, 8 units thick.
        const auto secondPoints = pointsOf(second);
        expectPoint(secondPoints[1], frame.x(70), frame.y(220.5));
        expectPoint(secondPoints[2], frame.x(78), frame.y(220.5));

        // Fill and outline have the same commands but are two paths, as opacity belongs to a path
        // as a whole: 0.72 for the glass, 1 for its edge.
        expectStyle(scene.paths[4], QStringLiteral("#addce9"), std::nullopt, k, 0.72, {});
        expectStyle(scene.paths[5], std::nullopt, kGlassOutline, 3 * k, 1, {});
        EXPECT_EQ(scene.paths[4].commands, scene.paths[5].commands);
        expectRect(scene.paths[6], frame, 67, 128.5, 6, 4); // the pivot
        expectPoint(pointsOf(scene.paths[7])[0], frame.x(160), frame.y(130.5));
    }
}

TEST(TarnelFloorPlanDoorScene, GlassDoorWithSidelightsOnBothSides)
{
    const Frame frame;
    const auto scene = buildTarnelFloorPlanDoorScene(
        settingsOf(R"({"type":"glass","sidelight":"both","alignment":"side_a"})"), 0);
    // Walls, arc, leaf fill, leaf outline, pivot, latch, face line, two lights.
    ASSERT_EQ(scene.paths.size(), 10u);
    // Each wall gives up room to a light: the left one ends at 50 instead of 70, the light takes
    // 50 to 68, and 2 units stay free before the leaf. The right side mirrors this.
    expectRect(scene.paths[0], frame, 22, frame.top(), 28, frame.wall());
    expectRect(scene.paths[1], frame, 180, frame.top(), 28, frame.wall());
    // Side A moves the door line from 130.5 to the wall's top edge, so latch and lights are
    // centred on frame.top().
    expectRect(scene.paths[6], frame, 160 - 1.25, frame.top() - 1.5, 2.5, 3); // latch
    EXPECT_TRUE(scene.paths[7].dash.empty()); // side A: a solid face line
    expectRect(scene.paths[8], frame, 50, frame.top() - 3, 18, 6);
    expectRect(scene.paths[9], frame, 162, frame.top() - 3, 18, 6);
    expectStyle(scene.paths[9], QStringLiteral("#addce9"), kGlassOutline, 3 * frame.k(), 1, {});
}

TEST(TarnelFloorPlanDoorScene, SlidingDoorAtSideAAndAtTheCentre)
{
    const Frame frame{ 320, 160 };
    const double k = frame.k();

    const auto sideA =
        buildTarnelFloorPlanDoorScene(settingsOf(R"({"type":"sliding","alignment":"side_a"})"), 0);
    // Two walls, face line, closed position, panel, arrow line, arrow head.
    ASSERT_EQ(sideA.paths.size(), 7u);
    expectRect(sideA.paths[0], frame, 18, frame.top(), 97, frame.wall());
    expectRect(sideA.paths[1], frame, 205, frame.top(), 97, frame.wall());
    // The panel's centre line runs 5 above the wall and the panel is 8 thick, so its lower edge
    // stays 1 unit clear of the wall.
    const double panelTop = frame.top() - 5 - 4;
    expectRect(sideA.paths[3], frame, 115, panelTop, 90, 8);
    expectStyle(sideA.paths[3], std::nullopt, kOutline, 3 * k, 0.65, { 6 * k, 5 * k });
    expectRect(sideA.paths[4], frame, 25, panelTop, 90, 8); // slid left, fully open
    expectStyle(sideA.paths[4], QStringLiteral("#f1dfc2"), kOutline, 3 * k, 1, {});
    EXPECT_NEAR(sideA.paths[5].strokeWidth, 1.3125, kTolerance);
    expectPoint(pointsOf(sideA.paths[5])[1], frame.x(88), frame.y(82));

    const auto centre = buildTarnelFloorPlanDoorScene(
        settingsOf(R"({"type":"sliding","opening":"sliding_right","sliding_glass":true})"), 0);
    ASSERT_EQ(centre.paths.size(), 7u);
    // A panel at the wall's centre needs a slot to slide into, so the wall on that side is a C
    // shape, and it comes first in the list.
    const auto &pocket = centre.paths[0];
    EXPECT_EQ(verbsOf(pocket), "MLLLLLLLZ");
    expectStyle(pocket, kWall, std::nullopt, k, 1, {});
    // Half the panel's thickness, 4, plus 2 units of room: the slot runs from 124.5 to 136.5
    // around a panel from 126.5 to 134.5. It ends at 300, which leaves 2 units of wall before 302.
    const double slotTop = 130.5 - 4 - 2;
    const double slotBottom = 130.5 + 6;
    const std::vector<std::pair<double, double>> expected = { { 205, frame.top() },
        { 302, frame.top() }, { 302, frame.bottom() }, { 205, frame.bottom() }, { 205, slotBottom },
        { 300, slotBottom }, { 300, slotTop }, { 205, slotTop } };
    const auto points = pointsOf(pocket);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(points[i], frame.x(expected[i].first), frame.y(expected[i].second));
    }
    expectRect(centre.paths[1], frame, 18, frame.top(), 97, frame.wall());
    expectStyle(centre.paths[2], std::nullopt, kOutline, 2.8 * k, 1, { 3 * k, 2.5 * k });
    // Slid fully to the right the panel covers 205 to 295, 5 short of the slot's end.
    expectRect(centre.paths[4], frame, 205, 126.5, 90, 8);
    expectStyle(centre.paths[4], QStringLiteral("#addce9"), kGlassOutline, 3 * k, 1, {});
}

TEST(TarnelFloorPlanDoorScene, RotationTurnsEveryPointAboutTheBoxCentre)
{
    // The furniture door has a rotation of its own in its settings; the turn between the arguments
    // 0 and 90 must be the same there too.
    for (const char *input : { "{}", R"({"type":"sliding"})", R"({"type":"double_leaf"})",
             R"({"type":"front_integrated","front_opening":"swing_stop"})",
             R"({"type":"furniture","rotation":180})" }) {
        SCOPED_TRACE(input);
        const auto doorSettings = settingsOf(input);
        const auto upright = buildTarnelFloorPlanDoorScene(doorSettings, 0);
        const auto turned = buildTarnelFloorPlanDoorScene(doorSettings, 90);
        ASSERT_EQ(turned.paths.size(), upright.paths.size());
        for (size_t i = 0; i < upright.paths.size(); ++i) {
            const auto from = pointsOf(upright.paths[i]);
            const auto to = pointsOf(turned.paths[i]);
            ASSERT_EQ(to.size(), from.size());
            // For example the top middle (50, 0) goes to the right middle (100, 50).
            for (size_t j = 0; j < from.size(); ++j) {
                // A quarter turn clockwise on screen (y down).
                expectPoint(to[j], 50 - (from[j].second - 50), 50 + (from[j].first - 50));
            }
        }
    }
}

TEST(TarnelFloorPlanDoorScene, ArcUsesOneCubicPerStartedQuarterTurn)
{
    const double quarter = std::numbers::pi / 2;
    const struct
    {
        double sweep;
        // The sweep's size divided by a quarter turn, rounded up, but at least one: a zero sweep
        // still gets a cubic, an exact quarter must not spill into a second one, and 1e-6 more
        // must.
        size_t cubics;
    } cases[] = { { 0, 1 }, { quarter, 1 }, { quarter + 1e-6, 2 }, { -2 * quarter, 2 },
        { 2 * std::numbers::pi, 4 } };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.sweep);
        const auto commands = doorscene::arc(10, 20, 5, 0.3, testCase.sweep);
        ASSERT_EQ(commands.size(), testCase.cubics + 1);
        EXPECT_EQ(commands.front().verb, 'M');
        // Values 4 and 5 of a cubic are its end point. It must lie on the circle at start angle
        // plus sweep, also when the sweep is negative.
        const auto &last = commands.back().values;
        EXPECT_NEAR(last[4], 10 + 5 * std::cos(0.3 + testCase.sweep), kTolerance);
        EXPECT_NEAR(last[5], 20 + 5 * std::sin(0.3 + testCase.sweep), kTolerance);
    }
    // The general form is 4 / 3 * tan(sweep / 4). The unit quarter then has its handles at (1, q)
    // and (q, 1) and its end at (0, 1); unit[0] is the 'M'.
    const double q = 4.0 / 3.0 * std::tan(quarter / 4);
    const auto unit = doorscene::arc(0, 0, 1, 0, quarter);
    const std::vector<double> expected{ 1, q, q, 1, 0, 1 };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(unit[1].values[i], expected[i], kTolerance);
    }
}
