#pragma once

#include "base/json.h"
#include "shell/settings/viewer_settings_enums.h"

#include <optional>

namespace korvane {

// Where the floating floor plan sits over the canvas and how large it is. The floor-plan
// overlay owns what these mean; the settings file keeps them (member "floorPlan").
struct ViewerFloorPlanPreferences
{
    // The bounds a stored size is clamped to when read.
    static constexpr double kMinimumWidth = 220;
    static constexpr double kMaximumWidth = 640;
    static constexpr double kMinimumHeight = 180;
    static constexpr double kMaximumHeight = 640;

    ViewerFloorPlanCorner corner = ViewerFloorPlanCorner::topRight;
    double width = 320;
    double height = 250;
    bool collapsed = false;

    bool operator==(const ViewerFloorPlanPreferences &) const = default;

    // The fields to change; the others are kept.
    struct Changes
    {
        std::optional<ViewerFloorPlanCorner> corner{};
        std::optional<double> width{};
        std::optional<double> height{};
        std::optional<bool> collapsed{};
    };
    // Takes the sizes as given, unclamped: the overlay bounds what it resizes itself.
    ViewerFloorPlanPreferences copyWith(const Changes &changes) const;

    // Reads the member's value leniently: anything that is not an object gives the defaults,
    // and each field falls back to its default on its own (an unknown corner, a size that is
    // no finite number); sizes are clamped to their bounds; only a literal true collapses.
    static ViewerFloorPlanPreferences fromJson(const Json &value);
    // {"corner", "width", "height", "collapsed"}; sizes always carry a fraction (320.0).
    Json toJson() const;
};

} // namespace korvane
