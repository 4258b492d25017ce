/*
 * Draws a one-leaf door from a few measures that depend on the type: hinge position, leaf length,
 * hinge line and the ends of the wall pieces. The wall is added first, then frame parts, leaf and
 * swing, and last the face line and sidelights. Only the leaf and its swing pass through the
 * handedness map; the other parts have fixed places, or choose their x by `right`.
 */
#include "markers/door_scene_builder_p.h"

#include <numbers>

// Wrap frames, inline (aluminium) frames, glass doors and glass swing doors: one leaf on a
// hinge, the wall cut back for the frame and any sidelights.

namespace korvane::doorscene {

void buildHinged(SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f)
{
    const double T = builder.wallThickness();
    const double yT = builder.wallTop();
    const double yB = builder.wallBottom();
    const double face = builder.face(doorSettings.alignment);
    const double A = -(std::numbers::pi / 2) * f;

    const bool glassy = doorSettings.type == TarnelFloorPlanDoorType::glass
        || doorSettings.type == TarnelFloorPlanDoorType::glassSwing;
    const bool isInline = doorSettings.type == TarnelFloorPlanDoorType::inlineFrame;
    const bool wrap = !glassy && !isInline;
    // Hinge x and leaf length belong together: a closed leaf ends where the mirrored hinge would
    // be, 67.5 + 95 = 230 - 67.5 and 70 + 90 = 230 - 70. Changing one alone breaks that fit.
    const double g = isInline ? 67.5 : 70; // hinge x
    const double h = isInline ? 95 : 90; // leaf length
    double e = face; // hinge line
    if (isInline) {
        switch (doorSettings.alignment) {
        case TarnelFloorPlanWallAlignment::sideA:
            // An eighth of the wall inwards, so that the frame pieces, a quarter thick and centred
            // on this line, end flush with the face. With T = 22 and yT = 119.5 the line is at
            // 122.25 and the pieces span 119.5 to 125.
            e = yT + T / 8;
            break;
        case TarnelFloorPlanWallAlignment::center:
            e = kWallCenterY;
            break;
        case TarnelFloorPlanWallAlignment::sideB:
            e = yB - T / 8;
            break;
        }
    }
    const bool both = doorSettings.type == TarnelFloorPlanDoorType::glassSwing
        || doorSettings.opening == TarnelFloorPlanDoorOpening::bothWays;
    const bool right = isRightHanded(doorSettings.opening);
    const bool outward = !both && isOutward(doorSettings.opening);
    // Mirrors about the hinge line, not the wall centre, so an outward leaf stays on the line its
    // alignment gave it.
    const PointMap handed = [&](double x, double y) {
        return std::pair{ right ? 230 - x : x, outward ? 2 * e - y : y };
    };
    const bool leftLight = glassy
        && (doorSettings.sidelight == TarnelFloorPlanDoorSidelight::left
            || doorSettings.sidelight == TarnelFloorPlanDoorSidelight::both);
    const bool rightLight = glassy
        && (doorSettings.sidelight == TarnelFloorPlanDoorSidelight::right
            || doorSettings.sidelight == TarnelFloorPlanDoorSidelight::both);
    const double v = wrap ? 165 : 230 - g; // start of the stub wall and face line

    // With a sidelight the wall stops at 50 on the left or starts at 180 on the right, which
    // leaves room for the 18 wide lights added at the end.
    const double L = leftLight ? 50 : (wrap ? 65 : g);
    builder.rect(22, yT, L - 22, T, filled(kWall));
    const double R = rightLight ? 180 : v;
    builder.rect(R, yT, 208 - R, T, filled(kWall));

    if (wrap) {
        const Style jamb = outlined(kFrameFace, kOutline, 2.6);
        builder.path(
            poly({ 53, yT, 70, yT, 70, yB, 53, yB, 53, yB - 5, 65, yB - 5, 65, yT + 5, 53, yT + 5 },
                true),
            jamb);
        // The left jamb mirrored about x = 115, written out because both jambs are present for
        // either handedness.
        builder.path(poly({ 177, yT, 160, yT, 160, yB, 177, yB, 177, yB - 5, 165, yB - 5, 165,
                              yT + 5, 177, yT + 5 },
                         true),
            jamb);
        if (doorSettings.hasHinges
            && doorSettings.hinges == TarnelFloorPlanDoorHinges::traditional) {
            builder.rect((right ? 160 : 70) - 3, e - 4, 6, 8, filled(kOutline));
        }
    }
    if (isInline) {
        for (double x0 : { 65.0, 160.0 }) {
            builder.rect(x0, e - T / 8, 5, T / 4, filled(kOutline));
        }
    }
    if (glassy) {
        // The arc starts at the leaf, so a one-way door sweeps back to 0 and a both-ways door goes
        // on to the opposite angle: f = 0.5 runs from -45 to 45 degrees.
        const double sweep = both ? std::numbers::pi * f : (std::numbers::pi / 2) * f;
        builder.path(transform(arc(g, e, h, A, sweep), handed), stroked(kOutline, 4.2));
        if (both) {
            // The negative thickness makes this leaf a mirror image of the main one. At f = 1 both
            // widen from x = 70 to 78 before the handedness map.
            builder.path(transform(panel(g, e, h, (std::numbers::pi / 2) * f, -8), handed),
                stroked(kGlassOutline, 3, 0.85, { 6, 5 }));
        }
        const Commands leaf = transform(panel(g, e, h, A, 8), handed);
        // Fill and outline are separate paths because opacity applies to a whole path, and the
        // outline has to stay opaque.
        builder.path(leaf, filled(kGlassFill, 0.72));
        builder.path(leaf, stroked(kGlassOutline, 3));
        builder.rect((right ? 160 : 70) - 3, e - 2, 6, 4, filled(kPivot));
        if (!both) {
            builder.rect((right ? 70 : 160) - 1.25, e - 1.5, 2.5, 3, filled(kPivot));
        }
    } else {
        builder.path(transform(swing(g, e, h, A), handed), stroked(kOutline, 4.2));
    }

    Style faceLine = stroked(kOutline, 2.8);
    if (doorSettings.alignment == TarnelFloorPlanWallAlignment::center) {
        faceLine.dash = { 3, 2.5 };
    }
    builder.path(poly({ v, face, 208, face }), faceLine);

    const Style light = outlined(kGlassFill, kGlassOutline, 3);
    // Sidelights keep their side of the plan and do not swap when the door is right-handed.
    if (leftLight) {
        builder.rect(50, face - 3, 18, 6, light);
    }
    if (rightLight) {
        builder.rect(162, face - 3, 18, 6, light);
    }
}

} // namespace korvane::doorscene
