/*
 * Turns the floor plan's corner, size and collapsed state into JSON and back, and makes changed
 * copies. Reading starts from the struct's defaults and judges each member on its own, so one bad
 * member leaves the others as read. Only reading applies the size bounds; copying and writing pass
 * sizes through, so an out-of-range size that was written comes back clamped.
 */
#include "shell/settings/viewer_floor_plan_preferences.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The member's size when it is a finite number, kept within the bounds; else the fallback.
double sizeFrom(const Json &object, const char *key, double fallback, double low, double high)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double size = found->get<double>();
    // Needed before the clamp: a NaN fails both of its comparisons and would pass through, and an
    // infinity would become a bound instead of the fallback.
    if (!std::isfinite(size)) {
        return fallback;
    }
    // With the width's bounds of 220 and 640, a stored 1000 gives 640 and a stored 100 gives 220.
    return std::clamp(size, low, high);
}

} // namespace

ViewerFloorPlanPreferences ViewerFloorPlanPreferences::fromJson(const Json &value)
{
    const ViewerFloorPlanPreferences defaults;
    ViewerFloorPlanPreferences preferences;
    if (!value.is_object()) {
        return preferences;
    }
    if (const auto corner = value.find("corner"); corner != value.end() && corner->is_string()) {
        preferences.corner = viewerEnumFromName<ViewerFloorPlanCorner>(qStringFromJson(*corner))
                                 .value_or(defaults.corner);
    }
    preferences.width = sizeFrom(value, "width", defaults.width, kMinimumWidth, kMaximumWidth);
    preferences.height = sizeFrom(value, "height", defaults.height, kMinimumHeight, kMaximumHeight);
    const auto collapsed = value.find("collapsed");
    // The type is checked before the value is taken, so a 1 or a text gives false and is never
    // converted.
    preferences.collapsed =
        collapsed != value.end() && collapsed->is_boolean() && collapsed->get<bool>();
    return preferences;
}

ViewerFloorPlanPreferences ViewerFloorPlanPreferences::copyWith(const Changes &changes) const
{
    ViewerFloorPlanPreferences copy = *this;
    copy.corner = changes.corner.value_or(corner);
    copy.width = changes.width.value_or(width);
    copy.height = changes.height.value_or(height);
    copy.collapsed = changes.collapsed.value_or(collapsed);
    return copy;
}

Json ViewerFloorPlanPreferences::toJson() const
{
    Json value = Json::object();
    value["corner"] = jsonString(viewerEnumName(corner));
    value["width"] = width; // a double, so the writer gives it a fraction
    value["height"] = height;
    value["collapsed"] = collapsed;
    return value;
}

} // namespace korvane
