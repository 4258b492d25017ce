#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QColor;
class QPainter;

namespace korvane {

// Small pictures that recur from frame to frame and differ only in their strength (a bulb's
// glow): drawn once at full strength and then put down at an opacity. Putting a picture down
// at opacity a gives the pixels of drawing it with every opacity times a, up to rounding, and
// costs a plain blend instead of a shape or a gradient on every frame (the raster engine also
// splits large gradient fills into thread-pool tasks and waits for them).

// Where a picture is kept: among the recent ones, which the pictures drawn after it push out,
// or among those that recur between sweeps through many others (the garlands at the steps of
// the wind that blows between its gusts), which those sweeps do not push out.
enum class SeasonalSpriteKeep { recent, recurring };

// Puts down the picture that `draw` paints around the origin, within `bounds` (in the painter's
// units, around the origin), with the origin on `at`, at `opacity`. It is drawn once for each
// `look` (a key naming everything `draw` depends on), device scale and sub-pixel position of
// `at` on the device (to 1/64 of a pixel), kept and reused. Returns false, and draws nothing,
// when the painter does more than move and scale evenly, does not blend over or sprites are
// turned off: the caller then draws directly.
bool putSeasonalSprite(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw,
    SeasonalSpriteKeep keep = SeasonalSpriteKeep::recent);
// The same picture put down mirrored left to right about the upright through `at` (`bounds`
// and `draw` still the picture's own, unmirrored): one picture serves a shape and its mirror
// image. False, drawing nothing, also where `at` lies between device pixels across.
bool putSeasonalSpriteMirrored(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw,
    SeasonalSpriteKeep keep = SeasonalSpriteKeep::recent);
// The same for a picture within `reach` of the origin on every side.
bool putSeasonalSprite(QPainter &painter, QPointF at, double reach, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw);

// Where a painter paints straight into an image of four bytes a pixel, clipped to one rectangle
// (see `seasonalPixelsOf`), pictures are blended into its pixels directly, as the raster engine
// blends them, instead of through the painter's state and its drawing of an image: found once
// for a run of puts on a painter whose clip stays. Elsewhere it puts down through the painter.
class SeasonalSpriteTarget
{
public:
    static SeasonalSpriteTarget of(QPainter &painter);

    // As `putSeasonalSprite`.
    bool put(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
        const QString &look, const std::function<void(QPainter &)> &draw,
        SeasonalSpriteKeep keep = SeasonalSpriteKeep::recent) const;
    // As `putSeasonalSpriteMirrored`.
    bool putMirrored(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
        const QString &look, const std::function<void(QPainter &)> &draw,
        SeasonalSpriteKeep keep = SeasonalSpriteKeep::recent) const;
    // The shape that `draw` paints in opaque white around the origin (on a clipped painter, as
    // the sky's is), filled with `colour` with the origin on `at`: its picture's alpha is the
    // cover of each pixel, blended as the raster engine blends a solid fill of that cover, the
    // pixels of filling the shape with `colour` through the painter. False, drawing nothing,
    // where it cannot be blended directly or as `putSeasonalSprite` declines.
    bool fill(QPainter &painter, QPointF at, const QRectF &bounds, const QColor &colour,
        const QString &look, const std::function<void(QPainter &)> &draw) const;

private:
    bool putPicture(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
        const QString &look, const std::function<void(QPainter &)> &draw, bool mirrored,
        SeasonalSpriteKeep keep) const;

    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    QRect m_clip; // in device pixels
};

// Turns the sprites off (or on again) on the calling thread: every painter then draws
// directly, to compare the two.
void setSeasonalSpritesEnabled(bool enabled);
bool seasonalSpritesEnabled();

// A round glow: a radial gradient of `colour` over the disc of `radius` around its centre, with
// an opacity at each stop (position 0 at the centre to 1 at the rim).
class SeasonalGlow
{
public:
    using Stops = std::vector<std::pair<double, double>>; // position, opacity

    SeasonalGlow(QRgb colour, double radius, Stops stops);

    QRgb colour() const { return m_colour; }
    double radius() const { return m_radius; }
    const Stops &stops() const { return m_stops; }
    // Names the look in the sprite cache.
    const QString &key() const { return m_key; }

private:
    QRgb m_colour;
    double m_radius;
    Stops m_stops;
    QString m_key;
};

// The glow at `strength`: every stop's opacity times it. From the sprite cache where the
// painter allows, else drawn directly.
void paintSeasonalGlow(
    QPainter &painter, QPointF centre, const SeasonalGlow &glow, double strength);
// The same through `target`, found for the painter as it is now.
void paintSeasonalGlow(QPainter &painter, const SeasonalSpriteTarget &target, QPointF centre,
    const SeasonalGlow &glow, double strength);
// The glow at `strength` drawn directly as a gradient, without the cache.
void drawSeasonalGlow(QPainter &painter, QPointF centre, const SeasonalGlow &glow, double strength);

// How many pictures the calling thread has drawn for its sprites so far (for tests).
int seasonalSpritesDrawn();

} // namespace korvane
