/*
 * Draws the two furniture door symbols in design units. Each function turns the open fraction into
 * an angle, derives a mirroring map from the opening, and adds its paths to the builder. The side
 * blocks are symmetric about x = 115 and the wall centre line, so they skip the map, while the
 * leaf, its swing and the parts attached to them are computed for a left-hand door and then
 * mapped.
 */
#include "markers/door_scene_builder_p.h"

#include <cmath>
#include <numbers>

// Doors in furniture: a cabinet door between two blocks, and a door set flush into a run of
// fronts. Both sit on the wall centre line whatever the alignment says.

namespace korvane::doorscene {

namespace {

// Mirrors about x = 115 and the wall centre line. The open leaf end (70, 40.5) becomes (160,
// 220.5) when both flags are set.
PointMap handedAboutCentre(bool right, bool outward)
{
    return [right, outward](double x, double y) {
        return std::pair{ right ? 230 - x : x, outward ? 2 * kWallCenterY - y : y };
    };
}

} // namespace

void buildFurniture(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f)
{
    // Negative because y grows downward: f = 1 points the leaf straight up and f = 0 lays it along
    // the wall from x = 70 to 160.
    const double A = -(std::numbers::pi / 2) * f;
    const PointMap handed =
        handedAboutCentre(isRightHanded(doorSettings.opening), isOutward(doorSettings.opening));

    const Style block = outlined(kFrameFace, kOutline, 3);
    builder.rect(22, 119.5, 43, 22, block);
    builder.rect(165, 119.5, 43, 22, block);
    builder.path(transform(swing(70, kWallCenterY, 90, A), handed), stroked(kOutline, 4.2));
    builder.path(
        transform(panel(70, kWallCenterY, 90, A, 7), handed), outlined(kFrameFace, kOutline, 2.5));
    // The knob rides on the leaf 12 units from the hinge, at (70, 118.5) when open and (82, 130.5)
    // when closed.
    const double knobX = 70 + 12 * std::cos(A);
    const double knobY = kWallCenterY + 12 * std::sin(A);
    builder.path(
        transform(circle(knobX, knobY, 5.5), handed), outlined(kKnobFill, kKnobOutline, 2.5));
    builder.path(transform(poly({ 61, kWallCenterY, 67, kWallCenterY, knobX, knobY }), handed),
        stroked(kKnobOutline, 3));
}

void buildFrontIntegrated(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f)
{
    const double A = -(std::numbers::pi / 2) * f;
    const bool classic = doorSettings.frontOpening == TarnelFloorPlanFrontDoorOpening::classic;
    // Outward counts for the classic opening only. The others get a swing on both sides of the
    // wall, and flipping them would swap the solid one with the dashed one.
    const PointMap handed = handedAboutCentre(
        isRightHanded(doorSettings.opening), classic && isOutward(doorSettings.opening));
    // Makes the right-hand frame from the left one, moving x = 62 to 168, whatever the handedness,
    // because both frames are drawn.
    const PointMap side = [](double x, double y) { return std::pair{ 230 - x, y }; };

    for (double x0 : { 22.0, 165.0 }) {
        builder.rect(x0, 119.5, 43, 22, outlined(kFrameFace, kOutline, 3));
        builder.path(poly({ x0, kWallCenterY, x0 + 43, kWallCenterY }), stroked(kOutline, 3));
    }
    const Commands frame = poly(
        { 62, 119.5, 70, 119.5, 70, 141.5, 62, 141.5, 62, 136.5, 66, 136.5, 66, 124.5, 62, 124.5 },
        true);
    const Commands detail = poly({ 70, 125.5, 72, 125.5, 72, 134.5, 70, 134.5 });
    for (const bool mirrored : { false, true }) {
        builder.path(mirrored ? transform(frame, side) : frame, outlined(kFrameFace, kOutline, 3));
        builder.path(mirrored ? transform(detail, side) : detail, stroked(kFrontFrameDetail, 2.8));
    }
    builder.path(transform(swing(70, kWallCenterY, 90, A), handed), stroked(kOutline, 4.2));
    if (!classic) {
        // The opposite angle puts the second swing across the wall, ending at (70, 220.5) for f =
        // 1.
        builder.path(transform(swing(70, kWallCenterY, 90, (std::numbers::pi / 2) * f), handed),
            stroked(kOutline, 3, 0.7, { 6, 5 }));
    }
    if (doorSettings.frontOpening == TarnelFloorPlanFrontDoorOpening::swingStop) {
        // This square is centred on (70, 40.5), the leaf end at full opening, and stays there when
        // f is smaller.
        builder.path(transform(poly({ 66, 36.5, 74, 36.5, 74, 44.5, 66, 44.5 }, true), handed),
            filled(kOutline));
    }
}

} // namespace korvane::doorscene
