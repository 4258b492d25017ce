#include "seasonal/seasonal_sprites.h"

#include "seasonal/seasonal_paint.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Sub-pixel positions are kept to 1/64 of a device pixel: a shift below 1/128 of a pixel
// changes no pixel by more than rounding.
constexpr int subPixelSteps = 64;
// The pictures' pixels, in kilobytes: a whole light string at two device scales fits.
constexpr int cacheKilobytes = 6 * 1024;

struct SpriteKey
{
    QString look;
    double scale;
    QRect pixels; // around the origin
    int x; // sub-pixel position, in 1/64 of a pixel
    int y;
    bool mirrored = false;

    bool operator==(const SpriteKey &) const = default;
};

size_t qHash(const SpriteKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.look, key.scale, key.pixels.x(), key.pixels.y(), key.pixels.width(),
        key.pixels.height(), key.x, key.y, key.mirrored);
}

QCache<SpriteKey, QImage> &spriteCache()
{
    // Per thread: painters may run on any thread, and no picture is shared between them.
    thread_local QCache<SpriteKey, QImage> cache(cacheKilobytes);
    return cache;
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

bool putSprite(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw, bool mirrored)
{
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const bool even =
        device.type() <= QTransform::TxScale && scale > 0 && qFuzzyCompare(scale, device.m22());
    if (!spritesEnabled() || !even
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !std::isfinite(at.x()) || !std::isfinite(at.y()) || !bounds.isValid()
        || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height())) {
        return false;
    }
    const double strength = std::clamp(opacity, 0.0, 1.0) * painter.opacity();
    if (!(strength > 0)) {
        return true; // nothing to see, as drawn directly
    }
    const QPointF onDevice = device.map(at);
    double x = std::floor(onDevice.x());
    double y = std::floor(onDevice.y());
    int fx = int(std::lround((onDevice.x() - x) * subPixelSteps));
    int fy = int(std::lround((onDevice.y() - y) * subPixelSteps));
    if (fx == subPixelSteps) {
        x += 1;
        fx = 0;
    }
    if (fy == subPixelSteps) {
        y += 1;
        fy = 0;
    }
    if (mirrored && fx != 0) {
        return false;
    }
    // The picture's whole pixels around the origin, with one more for the shapes' smoothed
    // edges.
    const int left = int(std::floor(bounds.left() * scale)) - 1;
    const int top = int(std::floor(bounds.top() * scale)) - 1;
    const int right = int(std::ceil(bounds.right() * scale)) + 2;
    const int bottom = int(std::ceil(bounds.bottom() * scale)) + 2;
    if (right - left > 4096 || bottom - top > 4096) {
        return false;
    }
    const SpriteKey key{ look, scale, QRect(left, top, right - left, bottom - top), fx, fy };
    QCache<SpriteKey, QImage> &cache = spriteCache();
    QImage *sprite = cache.object(key);
    if (!sprite) {
        auto *image = new QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        {
            QPainter inner(image);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.translate(-left + double(fx) / subPixelSteps, -top + double(fy) / subPixelSteps);
            inner.scale(scale, scale);
            draw(inner);
        }
        ++drawnCount();
        const int cost = std::max<int>(1, int(image->sizeInBytes() / 1024));
        if (!cache.insert(key, image, cost)) {
            return false; // dearer than the whole cache: the cache deleted it
        }
        sprite = image;
    }
    // Mirrored about the left edge of the device pixel at `at`, the picture's column i lies on
    // the column -1 - i: the picture ends where the unmirrored one starts.
    double placeX = x + left;
    if (mirrored) {
        SpriteKey mirrorKey = key;
        mirrorKey.mirrored = true;
        QImage *mirror = cache.object(mirrorKey);
        if (!mirror) {
            auto *image = new QImage(sprite->mirrored(true, false));
            if (!cache.insert(
                    mirrorKey, image, std::max<int>(1, int(image->sizeInBytes() / 1024)))) {
                return false;
            }
            mirror = image;
        }
        sprite = mirror;
        placeX = x - right;
    }
    painter.save();
    painter.setOpacity(strength);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // One picture pixel on one device pixel: the world transform that, with the device's own
    // scale after it, only moves the picture to its whole-pixel place.
    painter.setWorldTransform(
        QTransform::fromTranslate(placeX, y + top) * device.inverted() * painter.worldTransform());
    drawImageInBands(painter, QPointF(0, 0), *sprite);
    painter.restore();
    return true;
}

} // namespace

bool putSeasonalSprite(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw)
{
    return putSprite(painter, at, bounds, opacity, look, draw, false);
}

bool putSeasonalSpriteMirrored(QPainter &painter, QPointF at, const QRectF &bounds, double opacity,
    const QString &look, const std::function<void(QPainter &)> &draw)
{
    return putSprite(painter, at, bounds, opacity, look, draw, true);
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
    if (!(glow.radius() > 0)) {
        return;
    }
    const bool put = putSeasonalSprite(painter, centre, glow.radius(), strength, glow.key(),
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
