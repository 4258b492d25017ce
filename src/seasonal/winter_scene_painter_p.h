#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRgb>

#include <array>

namespace korvane {

// The winter scene's parts that its painter and the reckoning of a tick's changes share, in
// the scene's design space (320 × 136) unless told.

// A fir: its base point, its number (its bulbs' turns follow it) and its height.
struct WinterSceneFir
{
    QPointF base;
    int number;
    double height;
};

// The four firs in the order they are drawn: three behind the house, one in front of it.
inline constexpr std::array<WinterSceneFir, 4> winterSceneFirs = { {
    { QPointF(46, 111), 0, 76 },
    { QPointF(270, 111), 1, 92 },
    { QPointF(300, 115), 2, 55 },
    { QPointF(80, 118), 3, 47 },
} };

// A fir is drawn in units of its own about its base, 90 of them to its height.
inline double winterSceneFirScale(const WinterSceneFir &fir)
{
    return fir.height / 90;
}

// Where a fir draws, in its units: its widest tier and trunk, from its star's glow to the foot
// of its lowest bulbs' glows.
inline constexpr QRectF winterSceneFirBounds(-33, -103, 66, 110);

// A bulb: its centre and radius in the units it is drawn in (a fir's, or the design space for
// the roof garland), its colour and its number (its turn to twinkle).
struct WinterSceneBulb
{
    QPointF centre;
    double radius;
    QRgb colour;
    int number;
};

// The two bulbs on tier `tier` (0 at the top) of the fir numbered `firNumber`: the right one,
// then the left one.
std::array<WinterSceneBulb, 2> winterSceneTierBulbs(int firNumber, int tier);
// Where the roof garland's bulb `index` (0 to 5) on slope `slope` (0 left, 1 right) hangs from
// the wire; the bulb hangs 3 below it.
QPointF winterSceneGarlandHook(int slope, int index);
// The roof garland's bulb `index` on slope `slope`.
WinterSceneBulb winterSceneGarlandBulb(int slope, int index);
// A bulb's brightness at the scene clock's `t` (0 to 1): 1, but dimmed while it twinkles.
double winterSceneBulbBrightness(int number, double t, bool animated);
// Where a bulb with its blurred glow draws, in its units.
QRectF winterSceneBulbBounds(const WinterSceneBulb &bulb);
// The smoke's plume `index` (0 or 1) at the scene clock's `t`, leaning with `wind`.
QPainterPath winterScenePlume(int index, double t, double wind);
// Where a plume draws: its outline's bounds with its stroke and blur.
QRectF winterScenePlumeBounds(const QPainterPath &plume);

} // namespace korvane
