/*
 * Turns door settings into a finished scene. The door type selects a span, a centre and a drawing
 * function, which adds paths to a SceneBuilder in unturned design units. The free helpers make
 * commands in those units, and transform() can mirror them before they reach path(), where scale,
 * rotation and output offset are applied. take() moves the scene out, so it has to be the last use
 * of a builder.
 */
#include "markers/door_scene_builder_p.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace doorscene {

namespace {

constexpr double kOutputSize = 100;
constexpr double kOutputCenter = 50;

TarnelFloorPlanDoorVisualCommand command(char verb, std::vector<double> values)
{
    return { verb, std::move(values) };
}

} // namespace

// m_k has to stay declared before m_wallThickness, which divides by it, because members are
// initialised in declaration order. A span of 244 gives a wall of 550 / 61 * 2.44 = 22 design
// units; a wider span gives a thicker wall in design units and the same one in the output.
SceneBuilder::SceneBuilder(double span, double centerX, double rotationDegrees)
    : m_k(kOutputSize / span)
    , m_centerX(centerX)
    , m_cos(std::cos(rotationDegrees * std::numbers::pi / 180))
    , m_sin(std::sin(rotationDegrees * std::numbers::pi / 180))
    , m_wallThickness(kWallOutputThickness / m_k)
{
}

double SceneBuilder::face(TarnelFloorPlanWallAlignment alignment) const
{
    switch (alignment) {
    case TarnelFloorPlanWallAlignment::sideA:
        return wallTop();
    case TarnelFloorPlanWallAlignment::sideB:
        return wallBottom();
    case TarnelFloorPlanWallAlignment::center:
        break;
    }
    return kWallCenterY;
}

// Rotates about the design centre, which lands on (50, 50). As y grows downward, positive angles
// turn clockwise on screen: at 90 degrees a point to the right of the centre ends up below it.
std::pair<double, double> SceneBuilder::point(double x, double y) const
{
    const double dx = (x - m_centerX) * m_k;
    const double dy = (y - kWallCenterY) * m_k;
    return { dx * m_cos - dy * m_sin + kOutputCenter, dx * m_sin + dy * m_cos + kOutputCenter };
}

void SceneBuilder::path(const Commands &commands, const Style &style)
{
    TarnelFloorPlanDoorVisualPath out;
    out.commands = transform(commands, [this](double x, double y) { return point(x, y); });
    out.fill = style.fill;
    out.stroke = style.stroke;
    out.strokeWidth = style.width * m_k;
    out.opacity = style.opacity;
    out.dash.reserve(style.dash.size());
    for (double length : style.dash) {
        out.dash.push_back(length * m_k);
    }
    m_scene.paths.push_back(std::move(out));
}

void SceneBuilder::rect(double x, double y, double w, double h, const Style &style)
{
    // Goes through path() as a polygon because a turned rectangle no longer has sides parallel to
    // the axes.
    path(poly({ x, y, x + w, y, x + w, y + h, x, y + h }, true), style);
}

// An odd number at the end is dropped, as the loop takes complete pairs only.
Commands poly(const std::vector<double> &numbers, bool close)
{
    Commands commands;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
        commands.push_back(command(i == 0 ? 'M' : 'L', { numbers[i], numbers[i + 1] }));
    }
    if (close) {
        commands.push_back(command('Z', {}));
    }
    return commands;
}

Commands arc(double cx, double cy, double r, double start, double sweep)
{
    Commands commands;
    commands.push_back(command('M', { cx + r * std::cos(start), cy + r * std::sin(start) }));
    // At least one segment is kept, so a sweep of 0 does not divide by zero below and yields a
    // cubic that stays on its start point. A full circle gives four.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2))));
    const double step = sweep / segments;
    // Length of the control handles as a fraction of the radius, about 0.552 for a quarter turn.
    // It takes the sign of the sweep, so negative sweeps need no separate case.
    const double q = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        const double a0 = start + i * step;
        const double a1 = a0 + step;
        commands.push_back(command('C',
            { cx + r * (std::cos(a0) - q * std::sin(a0)),
                cy + r * (std::sin(a0) + q * std::cos(a0)),
                cx + r * (std::cos(a1) + q * std::sin(a1)),
                cy + r * (std::sin(a1) - q * std::cos(a1)), cx + r * std::cos(a1),
                cy + r * std::sin(a1) }));
    }
    return commands;
}

Commands circle(double cx, double cy, double r)
{
    Commands commands = arc(cx, cy, r, 0, 2 * std::numbers::pi);
    commands.push_back(command('Z', {}));
    return commands;
}

Commands swing(double cx, double cy, double r, double a)
{
    Commands commands = poly({ cx, cy, cx + r * std::cos(a), cy + r * std::sin(a) });
    // Sweeping by -a from angle a always ends at 0. With centre (70, 130.5), r = 90 and a = -pi/2,
    // the leaf runs up to (70, 40.5) and the arc returns to (160, 130.5). Dropping the second "M"
    // keeps leaf and arc one contour, so dashes run on across the join.
    Commands back = arc(cx, cy, r, a, -a);
    commands.insert(commands.end(), back.begin() + 1, back.end()); // its "M" is the leaf end
    return commands;
}

// A negative t puts the thickness on the other side of the hinge line. For a = -pi/2 the normal is
// (1, 0), so t = 7 widens an upright leaf to the right.
Commands panel(double cx, double cy, double r, double a, double t)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    return poly({ cx, cy, cx + r * c, cy + r * s, cx + r * c - t * s, cy + r * s + t * c,
                    cx - t * s, cy + t * c },
        true);
}

// Reads all values as x, y pairs, which holds for the "M", "L", "C" and "Z" made here; a verb
// carrying radii or flags would be corrupted. The map returns both results before either
// coordinate is overwritten.
Commands transform(const Commands &commands, const PointMap &map)
{
    Commands out = commands;
    for (TarnelFloorPlanDoorVisualCommand &each : out) {
        for (size_t i = 0; i + 1 < each.values.size(); i += 2) {
            std::tie(each.values[i], each.values[i + 1]) = map(each.values[i], each.values[i + 1]);
        }
    }
    return out;
}

} // namespace doorscene

namespace {

// The design span, centre and drawing of each door type.
struct DoorDrawing
{
    double span;
    double centerX;
    void (*build)(doorscene::SceneBuilder &, const TarnelFloorPlanDoorSettings &, double f);
};

// A larger span draws the door smaller, and centerX is the design x that lands in the middle of
// the output. The types that break out of the switch share the hinged drawing.
DoorDrawing drawingOf(TarnelFloorPlanDoorType type)
{
    using namespace doorscene;
    switch (type) {
    case TarnelFloorPlanDoorType::frontIntegrated:
        return { 244, 115, buildFrontIntegrated };
    case TarnelFloorPlanDoorType::furniture:
        return { 244, 115, buildFurniture };
    case TarnelFloorPlanDoorType::doubleLeaf:
        return { 280, 115, buildDoubleLeaf };
    case TarnelFloorPlanDoorType::sliding:
        return { 320, 160, buildSliding };
    case TarnelFloorPlanDoorType::wrapFrame:
    case TarnelFloorPlanDoorType::inlineFrame:
    case TarnelFloorPlanDoorType::glass:
    case TarnelFloorPlanDoorType::glassSwing:
        break;
    }
    return { 244, 115, buildHinged };
}

} // namespace

TarnelFloorPlanDoorScene buildTarnelFloorPlanDoorScene(
    const TarnelFloorPlanDoorSettings &doorSettings, double rotationDegrees, double openFraction)
{
    // NaN fails both comparisons of clamp; a door that cannot say how open it is stands open.
    const double f = std::isnan(openFraction) ? 1.0 : std::clamp(openFraction, 0.0, 1.0);
    const DoorDrawing drawing = drawingOf(doorSettings.type);
    doorscene::SceneBuilder builder(drawing.span, drawing.centerX, rotationDegrees);
    drawing.build(builder, doorSettings, f);
    return builder.take();
}

} // namespace korvane
