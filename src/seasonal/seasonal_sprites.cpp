#include "seasonal/seasonal_sprites.h"

#include "seasonal/seasonal_blend.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane {

namespace {

// Sub-pixel positions are kept to 1/64 of a device pixel: a shift below 1/128 of a pixel
// changes no pixel by more than rounding.
constexpr int subPixelSteps = 64;
// The pictures' pixels, in kilobytes: a whole light string at two device scales fits.
constexpr int cacheKilobytes = 6 * 1024;
// The garlands' pictures between the wind's gusts at a device scale of 2 and of 1 (25 and 3 MB).
constexpr int recurringKilobytes = 32 * 1024;

struct SpriteKey
{
    QString look;
    double scale;
    QRect pixels; // around the origin
    int x; // sub-pixel position, in 1/64 of a pixel (a cover's in 1/256)
    int y;
    bool cover = false; // drawn on a clipped painter, for its alpha as a cover
    bool mirrored = false;

    bool operator==(const SpriteKey &) const = default;
};

size_t qHash(const SpriteKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.look, key.scale, key.pixels.x(), key.pixels.y(), key.pixels.width(),
        key.pixels.height(), key.x, key.y, key.cover, key.mirrored);
}

QCache<SpriteKey, QImage> &spriteCache(SeasonalSpriteKeep keep)
{
    // Per thread: painters may run on any thread, and no picture is shared between them.
    thread_local QCache<SpriteKey, QImage> recent(cacheKilobytes);
    // Apart from the recent ones, so that a sweep through more pictures than those hold (a
    // gust leaning the garlands through a hundred steps and back) does not push them out.
    thread_local QCache<SpriteKey, QImage> recurring(recurringKilobytes);
    return keep == SeasonalSpriteKeep::recurring ? recurring : recent;
}

int &drawnCount()
{
    thread_local int drawn = 0;
    return drawn;
}

bool &spritesEnabled()
{
    thread_local bool enabled = true;
    return enabled;
}

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

namespace {

// A kept picture and where it goes on the device.
struct PlacedSprite
{
    const QImage *image = nullptr;
    QPoint place; // its top left, in device pixels
    double strength = 0; // 0: nothing to put down
    bool mirrored = false; // the image goes down mirrored left to right
    SpriteKey key;
    SeasonalSpriteKeep keep = SeasonalSpriteKeep::recent;
};

enum class SpriteKind { picture, mirrored, cover };

// Finds or draws the picture, or nothing where it cannot be put (see `putSeasonalSprite`).
std::optional<PlacedSprite> placedSprite(QPainter &painter, QPointF at, const QRectF &bounds,
    double opacity, const QString &look, const std::function<void(QPainter &)> &draw,
    SpriteKind kind, SeasonalSpriteKeep keep)
{
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const bool even =
        device.type() <= QTransform::TxScale && scale > 0 && qFuzzyCompare(scale, device.m22());
    if (!spritesEnabled() || !even
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !std::isfinite(at.x()) || !std::isfinite(at.y()) || !bounds.isValid()
        || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height())) {
        return std::nullopt;
    }
    const double strength = std::clamp(opacity, 0.0, 1.0) * painter.opacity();
    if (!(strength > 0)) {
        return PlacedSprite{}; // nothing to see, as drawn directly
    }
    // A cover is kept for each place of the raster engine's own, 1/256 of a pixel: as filled
    // there.
    const int steps = kind == SpriteKind::cover ? 256 : subPixelSteps;
    const QPointF onDevice = device.map(at);
    double x = std::floor(onDevice.x());
    double y = std::floor(onDevice.y());
    int fx = int(std::lround((onDevice.x() - x) * steps));
    int fy = int(std::lround((onDevice.y() - y) * steps));
    if (fx == steps) {
        x += 1;
        fx = 0;
    }
    if (fy == steps) {
        y += 1;
        fy = 0;
    }
    const bool mirrored = kind == SpriteKind::mirrored;
    if (mirrored && fx != 0) {
        return std::nullopt;
    }
    // The picture's whole pixels around the origin, with one more for the shapes' smoothed
    // edges.
    const int left = int(std::floor(bounds.left() * scale)) - 1;
    const int top = int(std::floor(bounds.top() * scale)) - 1;
    const int right = int(std::ceil(bounds.right() * scale)) + 2;
    const int bottom = int(std::ceil(bounds.bottom() * scale)) + 2;
    if (right - left > 4096 || bottom - top > 4096) {
        return std::nullopt;
    }
    const SpriteKey key{ look, scale, QRect(left, top, right - left, bottom - top), fx, fy,
        kind == SpriteKind::cover };
    QCache<SpriteKey, QImage> &cache = spriteCache(keep);
    QImage *sprite = cache.object(key);
    if (!sprite) {
        auto *image = new QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        {
            QPainter inner(image);
            inner.setRenderHint(QPainter::Antialiasing);
            if (kind == SpriteKind::cover) {
                // The engine fills a shape of a pixel or so across otherwise without a clip,
                // by up to a tenth of a pixel's cover.
                inner.setClipRect(image->rect());
            }
            inner.translate(-left + double(fx) / steps, -top + double(fy) / steps);
            inner.scale(scale, scale);
            draw(inner);
        }
        ++drawnCount();
        const int cost = std::max<int>(1, int(image->sizeInBytes() / 1024));
        if (!cache.insert(key, image, cost)) {
            return std::nullopt; // dearer than the whole cache: the cache deleted it
        }
        sprite = image;
    }
    // Mirrored about the left edge of the device pixel at `at`, the picture's column i lies on
    // the column -1 - i: the picture ends where the unmirrored one starts.
    const double placeX = mirrored ? x - right : x + left;
    return PlacedSprite{ sprite, QPoint(int(placeX), int(y + top)), strength, mirrored, key, keep };
}

// Through the painter, where the pixels cannot be blended directly: a mirrored picture is kept
// mirrored for it.
bool putThroughPainter(QPainter &painter, const PlacedSprite &placed)
{
    const QImage *image = placed.image;
    if (placed.mirrored) {
        QCache<SpriteKey, QImage> &cache = spriteCache(placed.keep);
        SpriteKey mirrorKey = placed.key;
        mirrorKey.mirrored = true;
        QImage *mirror = cache.object(mirrorKey);
        if (!mirror) {
            auto *made = new QImage(image->mirrored(true, false));
            if (!cache.insert(mirrorKey, made, std::max<int>(1, int(made->sizeInBytes() / 1024)))) {
                return false;
            }
            mirror = made;
        }
        image = mirror;
    }
    const QTransform device = painter.deviceTransform();
    painter.save();
    painter.setOpacity(placed.strength);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // One picture pixel on one device pixel: the world transform that, with the device's own
    // scale after it, only moves the picture to its whole-pixel place.
    painter.setWorldTransform(QTransform::fromTranslate(placed.place.x(), placed.place.y())
        * device.inverted() * painter.worldTransform());
    drawImageInBands(painter, QPointF(0, 0), *image);
    painter.restore();
    return true;
}

} // namespace

SeasonalSpriteTarget SeasonalSpriteTarget::of(QPainter &painter)
{
    SeasonalSpriteTarget target;
    if (const std::optional<SeasonalPixels> pixels = seasonalPixelsOf(painter)) {
        target.m_bits = pixels->bits;
        target.m_stride = pixels->stride;
        target.m_clip = pixels->clip;
    }
    return target;
}

bool SeasonalSpriteTarget::put(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw, SeasonalSpriteKeep keep) const
{
    return putPicture(painter, at, bounds, opacity, look, draw, false, keep);
}

bool SeasonalSpriteTarget::putMirrored(QPainter &painter, QPointF at, const QRectF &bounds,
    double opacity, const QString &look, const std::function<void(QPainter &)> &draw,
    SeasonalSpriteKeep keep) const
{
    return putPicture(painter, at, bounds, opacity, look, draw, true, keep);
}

bool SeasonalSpriteTarget::putPicture(QPainter &painter, QPointF at, const QRectF &bounds,
    double opacity, const QString &look, const std::function<void(QPainter &)> &draw, bool mirrored,
    SeasonalSpriteKeep keep) const
{
    const std::optional<PlacedSprite> placed = placedSprite(painter, at, bounds, opacity, look,
        draw, mirrored ? SpriteKind::mirrored : SpriteKind::picture, keep);
    if (!placed) {
        return false;
    }
    if (!placed->image) {
        return true;
    }
    if (!m_bits) {
        return putThroughPainter(painter, *placed);
    }
    // The raster engine's opacity in 256ths, and its blend of an image at that opacity.
    const int intOpacity = int(placed->strength * 256);
    const auto constAlpha = uint((intOpacity * 255) >> 8);
    if (constAlpha == 0) {
        return true;
    }
    const QImage &image = *placed->image;
    const QRect area(placed->place, image.size());
    const QRect within = area & m_clip;
    if (within.isEmpty()) {
        return true;
    }
    // The picture's column for the first column of the device, read from its right end where
    // mirrored.
    const int first = placed->mirrored ? area.right() - within.left() : within.left() - area.left();
    for (int row = within.top(); row <= within.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_bits + row * m_stride);
        const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(row - area.top()));
        blendSeasonalRow(
            line + within.left(), source + first, within.width(), constAlpha, placed->mirrored);
    }
    return true;
}

bool SeasonalSpriteTarget::fill(QPainter &painter, QPointF at, const QRectF &bounds,
    const QColor &colour, const QString &look, const std::function<void(QPainter &)> &draw) const
{
    if (!m_bits || painter.opacity() != 1 || !painter.testRenderHint(QPainter::Antialiasing)) {
        return false;
    }
    const std::optional<PlacedSprite> placed = placedSprite(
        painter, at, bounds, 1, look, draw, SpriteKind::cover, SeasonalSpriteKeep::recent);
    if (!placed) {
        return false;
    }
    if (!placed->image || colour.alpha() == 0) {
        return true;
    }
    // The colour as the raster engine fills with it: premultiplied in 16 bits, then 8.
    const QRgb fill = qPremultiply(colour.rgba64()).toArgb32();
    const QImage &image = *placed->image;
    const QRect area(placed->place, image.size());
    const QRect within = area & m_clip;
    for (int row = within.top(); row <= within.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_bits + row * m_stride);
        const auto *cover =
            reinterpret_cast<const QRgb *>(image.constScanLine(row - area.top())) - area.left();
        for (int column = within.left(); column <= within.right(); ++column) {
            const uint c = qAlpha(cover[column]);
            if (c != 0) {
                line[column] = winterScenePixelOver(
                    c == 255 ? fill : winterScenePixelTimes(fill, c), line[column]);
            }
        }
    }
    return true;
}

bool putSeasonalSprite(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw, SeasonalSpriteKeep keep)
{
    return SeasonalSpriteTarget::of(painter).put(painter, at, bounds, opacity, look, draw, keep);
}

bool putSeasonalSpriteMirrored(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw, SeasonalSpriteKeep keep)
{
    return SeasonalSpriteTarget::of(painter).putMirrored(
        painter, at, bounds, opacity, look, draw, keep);
}

bool putSeasonalSprite(QPainter &painter, QPointF at, double reach, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw)
{
    return reach > 0
        && putSeasonalSprite(
            painter, at, QRectF(-reach, -reach, 2 * reach, 2 * reach), opacity, look, draw);
}

void setSeasonalSpritesEnabled(bool enabled)
{
    spritesEnabled() = enabled;
}

bool seasonalSpritesEnabled()
{
    return spritesEnabled();
}

SeasonalGlow::SeasonalGlow(QRgb colour, double radius, Stops stops)
    : m_colour(colour)
    , m_radius(radius)
    , m_stops(std::move(stops))
    , m_key(QStringLiteral("glow|%1|%2").arg(colour, 6, 16, QLatin1Char('0')).arg(number(radius)))
{
    for (const auto &[position, opacity] : m_stops) {
        m_key += QStringLiteral("|%1:%2").arg(number(position), number(opacity));
    }
}

void drawSeasonalGlow(QPainter &painter, QPointF centre, const SeasonalGlow &glow, double strength)
{
    if (!(glow.radius() > 0)) {
        return;
    }
    QRadialGradient gradient(centre, glow.radius());
    for (const auto &[position, opacity] : glow.stops()) {
        gradient.setColorAt(position, seasonalColor(glow.colour(), opacity * strength));
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, glow.radius(), glow.radius());
    painter.restore();
}

void paintSeasonalGlow(QPainter &painter, QPointF centre, const SeasonalGlow &glow, double strength)
{
    paintSeasonalGlow(painter, SeasonalSpriteTarget::of(painter), centre, glow, strength);
}

void paintSeasonalGlow(QPainter &painter, const SeasonalSpriteTarget &target, QPointF centre,
    const SeasonalGlow &glow, double strength)
{
    const double r = glow.radius();
    if (!(r > 0)) {
        return;
    }
    const bool put = target.put(painter, centre, QRectF(-r, -r, 2 * r, 2 * r), strength, glow.key(),
        [&glow](QPainter &inner) { drawSeasonalGlow(inner, QPointF(0, 0), glow, 1); });
    if (!put) {
        drawSeasonalGlow(painter, centre, glow, strength);
    }
}

int seasonalSpritesDrawn()
{
    return drawnCount();
}

} // namespace korvane
