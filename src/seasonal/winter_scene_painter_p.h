#pragma once

#include "seasonal/winter_scene_painter.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>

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

// The scene's changing items in the order they are drawn: each fir's six bulbs (its tiers from
// the top, the right bulb before the left), the roof garland's twelve bulbs between the third
// fir and the fourth, then the smoke's two plumes. The still parts drawn after `n` of them and
// before the next lie in stretch `n` (0 before the first, winterSceneItemCount after the last).
inline constexpr int winterSceneGarlandItem = 18;
inline constexpr int winterScenePlumeItem = 36;
inline constexpr int winterSceneItemCount = 38;
// The first of the fir numbered `fir`'s bulbs.
inline constexpr int winterSceneFirItem(int fir)
{
    return fir < 3 ? 6 * fir : 30;
}

// Which of the scene's parts `paintWinterScene` paints.
struct WinterSceneSelection
{
    int stretch = -1; // the still parts of this stretch alone; -1 all of them, -2 none
    bool changing = true; // the bulbs and the plumes
    // Told as each stretch after the first begins (from 1 on), with the painter's transform
    // as the scene began.
    std::function<void(QPainter &, const QTransform &outer, int stretch)> stretchBegins;
};
void paintWinterScene(QPainter &painter, QSizeF size, const WinterSceneFrame &frame,
    const QRectF &needed, WinterSceneLayers layers, const WinterSceneSelection &selection);
// Where the changing item `item` (a bulb, not a plume) may draw, in the area's coordinates.
QRectF winterSceneBulbArea(QSizeF size, int item);

// The raster engine's blends of 8-bit premultiplied pixels: each channel of `pixel` times `a`
// / 255, and `source` over `below`.
inline QRgb winterScenePixelTimes(QRgb pixel, uint a)
{
    uint t = (pixel & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    uint u = ((pixel >> 8) & 0xff00ff) * a;
    u = u + ((u >> 8) & 0xff00ff) + 0x800080;
    u &= 0xff00ff00;
    return t | u;
}

inline QRgb winterScenePixelOver(QRgb source, QRgb below)
{
    return source + winterScenePixelTimes(below, 255 - qAlpha(source));
}

// Where the scene's small discs (its bulbs and their highlights) are blended straight into the
// pixels of the image the painter paints on, from the cover of each disc kept for its size and
// its place within a pixel, as the raster engine blends a fill: the pixels of filling the disc
// with QPainter, for a blend instead of an outline, its flattening and its rasterizer. Only on
// an image of four bytes a pixel, clipped to one rectangle of whole pixels, blended over at
// full opacity, with the seasonal sprites on.
class WinterSceneDiscTarget
{
public:
    // Found for the painter as it is now: its clip must stay while discs are filled.
    static WinterSceneDiscTarget of(QPainter &painter);
    // Fills the disc of `radius` around `centre` (in the painter's present units) with
    // `colour`; false, with nothing drawn, where it cannot (the caller fills it with QPainter).
    bool fill(QPainter &painter, QPointF centre, double radius, const QColor &colour) const;
    // Lays down the blurred shape `paintBlurred(painter, bounds, sigma, draw, look)` lays, at
    // `opacity` (0 to 1), blended straight into the pixels from the pixels that paintBlurred
    // itself laid down once at full opacity on a picture of its place on the device: the pixels
    // of paintBlurred at that opacity, without its kept picture's look-up and scaled blend on
    // every frame. False, with nothing drawn, where it cannot.
    bool blendBlurred(QPainter &painter, const QRectF &bounds, double sigma, double opacity,
        const std::function<void(QPainter &)> &draw, const QString &look) const;
    // Puts `picture` (premultiplied) down over the pixels with its top left at `at` (in the
    // units that `device` maps to device pixels), as QPainter::drawImage does where the picture
    // falls on whole device pixels at its own scale. False, with nothing drawn, where it does not.
    bool put(const QTransform &device, QPointF at, const QImage &picture) const;

private:
    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    QRect m_clip;
};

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
// Draws a plume as the smoke does, in the painter's units (the scene's design space): its
// outline and then its filling, each blurred and faded by the smoke's gradient. This one
// draws each with QPainter into an image of its own and blurs it.
void paintWinterScenePlumePlainly(QPainter &painter, const QPainterPath &plume, bool dark);
// The same from the area of each pixel the outlines cover, both blurred together as covers and
// laid down as one image: up to a level or two of the plain drawing. False, with nothing
// drawn, where the painter turns or shears, or the seasonal sprites are off.
bool paintWinterScenePlume(QPainter &painter, const QPainterPath &plume, bool dark);

} // namespace korvane
