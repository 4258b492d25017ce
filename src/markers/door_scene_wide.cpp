/*
 * Draws the two wide door types into a SceneBuilder: wall pieces first, then the panel or leaves
 * and the marker lines that lie on them. In both, f = 0 gives the closed door and f = 1 the fully
 * open one. The sliding door shifts a panel along x, while the double door computes one leaf and
 * mirrors it for the opposite jamb. Horizontal positions are fixed numbers; vertical ones follow
 * the wall top, bottom and face taken from the builder.
 */
#include "markers/door_scene_builder_p.h"

#include <cmath>
#include <numbers>

// The doors drawn on a longer span: sliding doors (a panel running along the wall) and
// double leaves (two leaves hinged at opposite jambs).

namespace korvane::doorscene {

namespace {

Style dashedIfCentred(Style style, TarnelFloorPlanWallAlignment alignment)
{
    if (alignment == TarnelFloorPlanWallAlignment::center) {
        style.dash = { 3, 2.5 };
    }
    return style;
}

} // namespace

void buildSliding(SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f)
{
    const double T = builder.wallThickness();
    const double yT = builder.wallTop();
    const double yB = builder.wallBottom();
    const double face = builder.face(doorSettings.alignment);
    const bool slidesRight = doorSettings.opening == TarnelFloorPlanDoorOpening::slidingRight;
    const bool centred = doorSettings.alignment == TarnelFloorPlanWallAlignment::center;
    // The panel is 8 high and centred on face + o. An offset of 5 therefore puts it one unit clear
    // of the face: face - 9 to face - 1 for sideA, face + 1 to face + 9 for sideB. A centred door
    // runs on the face line itself.
    const double o =
        centred ? 0 : (doorSettings.alignment == TarnelFloorPlanWallAlignment::sideA ? -5 : 5);
    const QString panelColor = doorSettings.slidingGlass ? kGlassOutline : kOutline;
    // The slot runs from e - 2 to u, which equals e + 10, leaving two units free above and below
    // the 8-high panel. Change these offsets together.
    const double e = face + o - 4; // panel top
    const double u = face + o + 6; // slot bottom

    if (centred) {
        // The pocket the panel slides into, with its slot.
        const std::vector<double> pocket = slidesRight
            ? std::vector<double>{ 205, yT, 302, yT, 302, yB, 205, yB, 205, u, 300, u, 300, e - 2,
                  205, e - 2 }
            : std::vector<double>{ 18, yT, 115, yT, 115, e - 2, 20, e - 2, 20, u, 115, u, 115, yB,
                  18, yB };
        builder.path(poly(pocket, true), filled(kWall));
        builder.rect(slidesRight ? 18 : 205, yT, 97, T, filled(kWall));
    } else {
        builder.rect(18, yT, 97, T, filled(kWall));
        builder.rect(205, yT, 97, T, filled(kWall));
    }

    const Style faceLine = dashedIfCentred(stroked(kOutline, 2.8), doorSettings.alignment);
    builder.path(
        slidesRight ? poly({ 18, face, 115, face }) : poly({ 205, face, 302, face }), faceLine);

    // The dashed outline marks the closed position. Near f = 0 it would coincide with the panel,
    // so it is left out.
    if (f > 0.01) {
        builder.rect(115, e, 90, 8, stroked(panelColor, 3, 0.65, { 6, 5 }));
    }
    // The panel covers the opening from 115 to 205 when closed. At f = 1 a right-sliding panel
    // spans 205 to 295, inside the slot that ends at 300; a left-sliding one spans 25 to 115, with
    // the slot starting at 20.
    builder.rect(slidesRight ? 115 + 90 * f : 115 - 90 * f, e, 90, 8,
        outlined(doorSettings.slidingGlass ? kGlassFill : kSolidSlidingPanel, panelColor, 3));

    const double m = doorSettings.alignment == TarnelFloorPlanWallAlignment::sideB ? 178 : 82;
    const double t = slidesRight ? 232 : 88; // arrow tip
    const Style arrow = stroked(kOutline, 4.2);
    builder.path(poly({ 160, m, t, m }), arrow);
    const double back = slidesRight ? t - 9 : t + 9;
    builder.path(poly({ back, m - 9, t, m, back, m + 9 }), arrow);
}

void buildDoubleLeaf(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f)
{
    const double T = builder.wallThickness();
    const double yT = builder.wallTop();
    const double face = builder.face(doorSettings.alignment);
    // A quarter turn at f = 1. The negative angle turns the leaf towards smaller y; the outward
    // case is mirrored later.
    const double A = -(std::numbers::pi / 2) * f;
    const bool glazed =
        doorSettings.doubleLeafMaterial != TarnelFloorPlanDoubleLeafMaterial::paintedMdf;
    const bool alu = doorSettings.doubleLeafMaterial == TarnelFloorPlanDoubleLeafMaterial::glassAlu;
    const bool glass = doorSettings.doubleLeafMaterial == TarnelFloorPlanDoubleLeafMaterial::glass;
    const bool outward = isOutward(doorSettings.opening);

    builder.rect(-5, yT, 25, T, filled(kWall));
    builder.rect(210, yT, 25, T, filled(kWall));
    const Style jamb = outlined(kFrameFace, alu ? kAluminiumJamb : kOutline, 2.6);
    builder.rect(20, yT, 5, T, jamb);
    builder.rect(205, yT, 5, T, jamb);

    const Style leafStyle = outlined(glazed ? kGlassFill : kFrameFace,
        alu ? kAluminiumLeaf : (glass ? kGlassOutline : kOutline), alu ? 4.5 : 2.5,
        glazed ? 0.88 : 1);
    const double thickness = alu ? 8 : (glass ? 4 : 7);
    for (const bool second : { false, true }) {
        // Geometry is written for the leaf hinged at x = 25. Mirroring with 230 - x moves the
        // hinge to 205 and leaves the free end at 115, where the closed leaves meet. Outward doors
        // reflect y about the face, so face - 12 becomes face + 12.
        const PointMap handed = [&](double x, double y) {
            return std::pair{ second ? 230 - x : x, outward ? 2 * face - y : y };
        };
        builder.path(transform(swing(25, face, 90, A), handed), stroked(kOutline, 3.4));
        builder.path(transform(panel(25, face, 90, A, thickness), handed), leafStyle);
        if (alu) {
            const double c = std::cos(A);
            const double s = std::sin(A);
            // A glass line along the leaf, from 12 to 82 of its 90 units, turned by the same angle
            // so that it stays on the leaf.
            builder.path(
                transform(poly({ 25 + 12 * c, face + 12 * s, 25 + 82 * c, face + 82 * s }), handed),
                stroked(kGlassOutline, 2));
        }
    }

    builder.path(poly({ 210, face, 235, face }),
        dashedIfCentred(stroked(kOutline, 2.8), doorSettings.alignment));
}

} // namespace korvane::doorscene
