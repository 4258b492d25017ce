#pragma once

#include "model/measurement_enums.h"

#include <optional>

namespace korvane {

// What the inspector changes on the selected line. An absent field keeps the line's value.
// A value always travels with its display unit: a line's value, unit and source are set or
// cleared together.
struct ViewerSelectedLineUpdate
{
    std::optional<double> valueMm{};
    std::optional<MeasurementUnit> displayUnit{};
    bool clearMeasurement = false; // value, unit, source, laser reference and approximate flag
    std::optional<bool> isApproximate{};
    std::optional<bool> isLocked{};
    std::optional<SketchLineColor> color{}; // also stops using the layer colour
    std::optional<SketchLinePattern> pattern{};
    std::optional<double> strokeWidth{};

    bool operator==(const ViewerSelectedLineUpdate &) const = default;
};

} // namespace korvane
