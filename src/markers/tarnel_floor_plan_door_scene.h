#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace korvane {

struct TarnelFloorPlanDoorSettings;

// One drawing command of a door path: 'M' move to (x, y), 'L' line to (x, y), 'C' cubic
// curve (two control points and the end point), 'Z' close (no numbers).
struct TarnelFloorPlanDoorVisualCommand
{
    char verb = 'M';
    std::vector<double> values;

    bool operator==(const TarnelFloorPlanDoorVisualCommand &) const = default;
};

// One path of a door scene with its own look. Colours are "#rrggbb" in lower case; the
// opacity applies to fill and stroke; widths and dashes are in output units, and an empty
// dash is a solid line.
struct TarnelFloorPlanDoorVisualPath
{
    std::vector<TarnelFloorPlanDoorVisualCommand> commands;
    std::optional<QString> fill;
    std::optional<QString> stroke;
    double strokeWidth = 1;
    double opacity = 1;
    std::vector<double> dash;

    bool operator==(const TarnelFloorPlanDoorVisualPath &) const = default;
};

// A door symbol as plain vector data in a 100 by 100 box, paths in drawing order.
struct TarnelFloorPlanDoorScene
{
    std::vector<TarnelFloorPlanDoorVisualPath> paths;

    bool operator==(const TarnelFloorPlanDoorScene &) const = default;
};

// The door symbol of `doorSettings`, turned clockwise by `rotationDegrees` about the box's centre
// (the caller's rotation; the settings' own rotation is not used). `openFraction` (clamped to 0..1)
// opens leaves and sliding panels; 1 stands leaves at right angles to the wall.
TarnelFloorPlanDoorScene buildTarnelFloorPlanDoorScene(
    const TarnelFloorPlanDoorSettings &doorSettings, double rotationDegrees,
    double openFraction = 1);

} // namespace korvane
