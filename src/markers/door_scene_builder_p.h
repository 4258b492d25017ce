#pragma once

// The design frame and path helpers the door symbols are drawn with. Each door type is drawn
// in design units on a horizontal wall whose centre line is y = 130.5 (y grows downward, so
// side A is the upper face); the builder maps design units onto the 100 by 100 output box.

#include "markers/tarnel_floor_plan_door_scene.h"
#include "markers/tarnel_floor_plan_door_settings.h"

#include <functional>
#include <utility>

namespace korvane::doorscene {

using Commands = std::vector<TarnelFloorPlanDoorVisualCommand>;
using PointMap = std::function<std::pair<double, double>(double x, double y)>;

inline constexpr double kWallCenterY = 130.5;
// The wall is this thick in output units whatever the span, so doors of every type sit in
// walls of one thickness.
inline constexpr double kWallOutputThickness = 550.0 / 61.0;

// The symbols' colours.
inline const QString kWall = QStringLiteral("#676a70");
inline const QString kFrameFace = QStringLiteral("#fcfaf6"); // frame and panel face
inline const QString kOutline = QStringLiteral("#b87925"); // outline and swing
inline const QString kGlassFill = QStringLiteral("#addce9");
inline const QString kGlassOutline = QStringLiteral("#4e94b0");
inline const QString kPivot = QStringLiteral("#858b91"); // pivot and latch
inline const QString kSolidSlidingPanel = QStringLiteral("#f1dfc2");
inline const QString kAluminiumJamb = QStringLiteral("#7b858c");
inline const QString kAluminiumLeaf = QStringLiteral("#687780");
inline const QString kKnobFill = QStringLiteral("#c0c5c8");
inline const QString kKnobOutline = QStringLiteral("#5f676c"); // knob and handle
inline const QString kFrontFrameDetail = QStringLiteral("#555b60");

inline bool isRightHanded(TarnelFloorPlanDoorOpening opening)
{
    return opening == TarnelFloorPlanDoorOpening::rightInward
        || opening == TarnelFloorPlanDoorOpening::rightOutward;
}

// Sliding and both-ways openings count as neither outward nor right-handed.
inline bool isOutward(TarnelFloorPlanDoorOpening opening)
{
    return opening == TarnelFloorPlanDoorOpening::leftOutward
        || opening == TarnelFloorPlanDoorOpening::rightOutward;
}

// How a path looks, in design units (the builder scales widths and dashes).
struct Style
{
    std::optional<QString> fill;
    std::optional<QString> stroke;
    double width = 1;
    double opacity = 1;
    std::vector<double> dash;
};

inline Style filled(const QString &fill, double opacity = 1)
{
    Style style;
    style.fill = fill;
    style.opacity = opacity;
    return style;
}

inline Style stroked(
    const QString &stroke, double width, double opacity = 1, std::vector<double> dash = {})
{
    Style style;
    style.stroke = stroke;
    style.width = width;
    style.opacity = opacity;
    style.dash = std::move(dash);
    return style;
}

inline Style outlined(const QString &fill, const QString &stroke, double width, double opacity = 1)
{
    Style style = stroked(stroke, width, opacity);
    style.fill = fill;
    return style;
}

class SceneBuilder
{
public:
    SceneBuilder(double span, double centerX, double rotationDegrees);

    double k() const { return m_k; } // output units per design unit
    double wallThickness() const { return m_wallThickness; } // design units
    double wallTop() const { return kWallCenterY - m_wallThickness / 2; }
    double wallBottom() const { return kWallCenterY + m_wallThickness / 2; }
    // The line the alignment puts the door on.
    double face(TarnelFloorPlanWallAlignment alignment) const;

    std::pair<double, double> point(double x, double y) const;
    void path(const Commands &commands, const Style &style);
    void rect(double x, double y, double w, double h, const Style &style);

    TarnelFloorPlanDoorScene take() { return std::move(m_scene); }

private:
    double m_k;
    double m_centerX;
    double m_cos;
    double m_sin;
    double m_wallThickness;
    TarnelFloorPlanDoorScene m_scene;
};

// Pairs of numbers as "M" then "L"s, closed with "Z" when asked.
Commands poly(const std::vector<double> &numbers, bool close = false);
// An arc as one cubic per started quarter turn, beginning with its "M".
Commands arc(double cx, double cy, double r, double start, double sweep);
Commands circle(double cx, double cy, double r);
// A leaf from the hinge (cx, cy) to its end at angle `a`, and the arc from there back to
// angle 0 (the closed position).
Commands swing(double cx, double cy, double r, double a);
// A leaf of length r and thickness t as a closed outline, the thickness on the side of the
// normal (-sin a, cos a).
Commands panel(double cx, double cy, double r, double a, double t);
Commands transform(const Commands &commands, const PointMap &map);

// The door types' drawings.
void buildHinged(SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f);
void buildSliding(SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f);
void buildDoubleLeaf(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f);
void buildFurniture(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f);
void buildFrontIntegrated(
    SceneBuilder &builder, const TarnelFloorPlanDoorSettings &doorSettings, double f);

} // namespace korvane::doorscene
