#include "seasonal/seasonal_paint.h"

#include "seasonal/seasonal_blur.h"

#include <QCache>
#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane {

QColor seasonalColor(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

namespace {

// Setting the pen costs the raster engine a change of state even when it is the same: the snow
// fills hundreds of discs a frame one after the other.
void clearPen(QPainter &painter)
{
    if (painter.pen().style() != Qt::NoPen) {
        painter.setPen(Qt::NoPen);
    }
}

} // namespace

void fillDisc(QPainter &painter, QPointF centre, double radius, const QColor &colour)
{
    if (radius <= 0 || colour.alpha() == 0) {
        return;
    }
    clearPen(painter);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

void fillOval(QPainter &painter, const QRectF &box, const QColor &colour)
{
    clearPen(painter);
    painter.setBrush(colour);
    painter.drawEllipse(box);
}

void strokePath(QPainter &painter, const QPainterPath &path, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void strokeLine(QPainter &painter, QPointF from, QPointF to, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
}

void drawImageInBands(QPainter &painter, QPointF at, const QImage &image)
{
    // Fewer rows than the raster engine splits across threads.
    constexpr int bandRows = 64;
    const qreal ratio = image.devicePixelRatio();
    for (int top = 0; top < image.height(); top += bandRows) {
        const int rows = std::min(bandRows, image.height() - top);
        painter.drawImage(QRectF(at.x(), at.y() + top / ratio, image.width() / ratio, rows / ratio),
            image, QRectF(0, top, image.width(), rows));
    }
}

namespace {

struct BlurKey
{
    QString look;
    double scale;
    double sigma;
    QRectF area;

    bool operator==(const BlurKey &) const = default;
};

size_t qHash(const BlurKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.look, key.scale, key.sigma, key.area.x(), key.area.y(),
        key.area.width(), key.area.height());
}

// The kept blurred images, in kilobytes: the winter scene's still glows at two device scales.
constexpr int blurCacheKilobytes = 2 * 1024;

QCache<BlurKey, QImage> &blurCache()
{
    // Per thread, as painters may run on any thread.
    thread_local QCache<BlurKey, QImage> cache(blurCacheKilobytes);
    return cache;
}

int &blursMade()
{
    thread_local int made = 0;
    return made;
}

QImage blurredImage(
    const QRectF &area, double scale, double sigma, const std::function<void(QPainter &)> &draw)
{
    ++blursMade();
    const QSize pixels(std::max(1, int(std::ceil(area.width() * scale))),
        std::max(1, int(std::ceil(area.height() * scale))));
    QImage scratch(pixels, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter inner(&scratch);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.scale(scale, scale);
        inner.translate(-area.topLeft());
        draw(inner);
    }
    blurSeasonalImage(scratch, sigma * scale);
    return scratch;
}

} // namespace

int seasonalBlursMade()
{
    return blursMade();
}

void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
    const std::function<void(QPainter &)> &draw, const QString &look)
{
    // The scratch image follows the device's scale, so the blur is as fine as the screen.
    const QTransform toDevice = painter.combinedTransform();
    const double scale = std::max(0.05, std::sqrt(std::abs(toDevice.determinant())));
    const double margin = 3 * sigma;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    if (std::ceil(area.width() * scale) > 4096 || std::ceil(area.height() * scale) > 4096) {
        return;
    }
    if (look.isEmpty()) {
        painter.drawImage(area, blurredImage(area, scale, sigma, draw));
        return;
    }
    const BlurKey key{ look, scale, sigma, area };
    QCache<BlurKey, QImage> &cache = blurCache();
    if (const QImage *kept = cache.object(key)) {
        painter.drawImage(area, *kept);
        return;
    }
    auto *image = new QImage(blurredImage(area, scale, sigma, draw));
    painter.drawImage(area, *image);
    // Drawn before it is handed over: the cache deletes an image dearer than its whole budget.
    cache.insert(key, image, std::max<int>(1, int(image->sizeInBytes() / 1024)));
}

} // namespace korvane
