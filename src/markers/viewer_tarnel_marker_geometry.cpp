/*
 * Turns marker records, whose position and size are fractions of the plan, into centres and scales
 * in drawing coordinates, and passes the doors on to the caption layout. Each anchor carries its
 * marker's list index, which ties it back to the marker in the caption step. Malformed records
 * throw, while a missing or unusable size falls back to a default side.
 */
#include "markers/viewer_tarnel_marker_geometry.h"

#include "base/failure.h"
#include "model/viewer_tarnel_door_plan.h"

#include <cmath>
#include <vector>

namespace korvane {

namespace {

bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

[[noreturn]] void failMarker()
{
    throw FormatException(QStringLiteral("Invalid floor-plan marker."));
}

const Json &geometryMemberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        failMarker();
    }
    return *found;
}

QString stringOf(const Json &object, const char *key)
{
    const Json &value = geometryMemberOf(object, key);
    if (!value.is_string()) {
        failMarker();
    }
    return qStringFromJson(value);
}

double numberOf(const Json &object, const char *key)
{
    const Json &value = geometryMemberOf(object, key);
    if (!value.is_number()) {
        failMarker();
    }
    return value.get<double>();
}

// "sizeFraction" and "rotation" may be left out of a door-plan record; what is there must be a
// number.
double optionalNumberOf(const Json &object, const char *key, double fallback)
{
    return object.contains(key) ? numberOf(object, key) : fallback;
}

} // namespace

bool isUsableTarnelPlanRect(const QRectF &plan)
{
    // Comparing the edges also rejects a width lost in rounding: with left at 1e17 and width 1,
    // right equals left.
    return std::isfinite(plan.left()) && std::isfinite(plan.top()) && std::isfinite(plan.right())
        && std::isfinite(plan.bottom()) && std::isfinite(plan.width())
        && std::isfinite(plan.height()) && plan.left() < plan.right() && plan.top() < plan.bottom();
}

double viewerTarnelMarkerExtent(const QRectF &plan, double sizeFraction, bool doorGlyphFraction)
{
    if (!isUsableTarnelPlanRect(plan)) {
        return 0;
    }
    const double factor = doorGlyphFraction ? kTarnelDoorGlyphFactor : 1;
    if (!isPositiveFinite(sizeFraction)) {
        // Divided by the factor because the product below multiplies by it again, so doors and
        // other markers fall back to the same side.
        sizeFraction = kTarnelMarkerFallbackFraction / factor;
    }
    // On a plan 1000 wide, a door of 0.056 gets 0.056 * 1000 * 15/14 = 60, a scale of 1. A product
    // that overflows or reaches zero gets the default 58.
    const double extent = sizeFraction * plan.width() * factor;
    return isPositiveFinite(extent) ? extent : plan.width() * kTarnelMarkerFallbackFraction;
}

TarnelMarkerFields TarnelMarkerFields::of(const ViewerTarnelDoor &marker)
{
    const Json &json = marker.json;
    if (!json.is_object()) {
        failMarker();
    }
    // Read only for its check: a record whose kind is missing or not a string throws, although the
    // result doesn't carry the kind.
    stringOf(json, "kind");
    return { stringOf(json, "id"), stringOf(json, "label"), numberOf(json, "x"),
        numberOf(json, "y"), optionalNumberOf(json, "sizeFraction", 0),
        optionalNumberOf(json, "rotation", 0) };
}

QList<TarnelFloorPlanDoorCaptionAnchor> viewerFloorPlanMarkerAnchors(
    const QList<ViewerTarnelDoor> &markers, const QRectF &plan)
{
    QList<TarnelFloorPlanDoorCaptionAnchor> anchors;
    if (!isUsableTarnelPlanRect(plan)) {
        return anchors;
    }
    anchors.reserve(markers.size());
    for (int i = 0; i < markers.size(); ++i) {
        // One malformed marker throws, and then no anchors are returned at all.
        const TarnelMarkerFields fields = TarnelMarkerFields::of(markers[i]);
        const bool door = markers[i].kind() == ViewerTarnelAnchorKind::door;
        // An x of 0.25 on a plan with left 100 and width 800 gives 300; fractions outside 0 to 1
        // are not clamped.
        const QPointF center(
            plan.left() + fields.x * plan.width(), plan.top() + fields.y * plan.height());
        const double extent = viewerTarnelMarkerExtent(plan, fields.sizeFraction, door);
        anchors.append({ i, center, extent / kTarnelMarkerDesignBox });
    }
    return anchors;
}

QMap<int, TarnelFloorPlanDoorCaptionPlacement> layoutTarnelDoorMarkerCaptions(
    const QList<ViewerTarnelDoor> &markers, const QList<TarnelFloorPlanDoorCaptionAnchor> &anchors,
    const QRectF &plan)
{
    std::vector<TarnelFloorPlanDoorCaptionAnchor> doors;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        // `anchors` must come from this same marker list, because each index is looked up in it.
        // The index stays the place in the full list, not among the doors.
        if (markers[anchor.index].kind() == ViewerTarnelAnchorKind::door) {
            doors.push_back(anchor);
        }
    }
    return layoutTarnelFloorPlanDoorCaptions(doors, plan);
}

} // namespace korvane
