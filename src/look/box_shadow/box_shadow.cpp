/*
 * Paints soft shadows of rounded boxes from small blurred pieces that serve boxes of many sizes.
 * paintBoxShadow grows and moves the box, then looks for a piece with the same corner radius,
 * sigma, colour and pixel ratio. On a miss, shadowPiece draws and blurs a rounded square, and
 * cutPiece takes edge strips and a middle colour from it. The parts are then laid around the
 * target, with the strips repeated to fit. The cache is shared by all calls without a lock and
 * holds pixmaps, so painting belongs on the GUI thread.
 */
#include "look/box_shadow/box_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <vector>

namespace korvane {

namespace {

// A blur reaches three sigmas before it fades below a visible step.
constexpr qreal s_reachInSigmas = 3.0;
// Cached blurred pieces, in kilobytes of pixels.
constexpr int s_cacheKilobytes = 8 * 1024;

// One pass of the separable blur over `channels` interleaved bytes per pixel.
void blurPass(uchar *bits, int width, int height, qsizetype stride, int channels, bool horizontal,
    const std::vector<float> &kernel)
{
    // The kernel has an odd number of weights with the heaviest in the middle: 7 weights reach 3
    // pixels to each side.
    const int radius = int(kernel.size() / 2);
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    // Each row or column is copied here first, because the results overwrite pixels that later
    // sums still have to read.
    std::vector<float> line(size_t(length) * size_t(channels));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar * {
            return horizontal ? bits + l * stride + qsizetype(i) * channels
                              : bits + qsizetype(i) * stride + qsizetype(l) * channels;
        };
        for (int i = 0; i < length; ++i) {
            const uchar *p = at(i);
            for (int c = 0; c < channels; ++c) {
                line[size_t(i * channels + c)] = p[c];
            }
        }
        for (int i = 0; i < length; ++i) {
            // Room for four channels at most; gaussianBlur passes 1 or 4.
            float sums[4] = { 0, 0, 0, 0 };
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j < 0 || j >= length) {
                    continue; // outside the image counts as transparent
                }
                const float w = kernel[size_t(k + radius)];
                for (int c = 0; c < channels; ++c) {
                    sums[c] += w * line[size_t(j * channels + c)];
                }
            }
            uchar *p = at(i);
            for (int c = 0; c < channels; ++c) {
                // Adding a half rounds to the nearest value, and the bound keeps rounding errors
                // in the sum from wrapping around in a byte.
                p[c] = uchar(qBound(0, int(sums[c] + 0.5f), 255));
            }
        }
    }
}

// A blurred rounded square whose corners are the shadow's corners; its middle row and column
// stretch along the sides of any box at least as large as two corners.
QImage shadowPiece(qreal radius, qreal sigma, const QColor &color, qreal dpr, int &corner)
{
    const qreal reach = sigma * s_reachInSigmas;
    // With radius 8 and sigma 4 the reach is 12, the corner 33 and the side 67. The body starts at
    // 13, its curve ends at 21, and the blur carries the curve's influence 12 further, to 33. The
    // middle column therefore shows nothing of the corners and can be repeated.
    corner = int(std::ceil(radius + 2 * reach)) + 1;
    const int side = 2 * corner + 1;
    // The blur runs on a mask of one channel, a quarter of the work of a coloured image; the
    // colour comes afterwards.
    QImage mask(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF body(reach + 1, reach + 1, side - 2 * reach - 2, side - 2 * reach - 2);
        p.drawRoundedRect(body, radius, radius);
    }
    // The mask is in device pixels, so sigma is scaled to match.
    gaussianBlur(mask, sigma * dpr);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, mask);
    // SourceIn keeps the mask's alpha and multiplies it into the colour's own, so a translucent
    // shadow colour stays translucent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    p.end();
    tinted.setDevicePixelRatio(dpr);
    return tinted;
}

// A blurred piece cut for drawing: four corners, four edge strips already repeated along
// their length (so sides are tiled, not scaled) and the uniform middle colour.
struct Piece
{
    QImage image;
    // In logical pixels, whereas the image is measured in device pixels.
    int corner = 0;
    QPixmap top, bottom, left, right;
    QColor middle;
};

// In logical pixels. A longer strip needs fewer repeats along a side but takes more memory.
constexpr int s_stripLength = 64;

QPixmap repeatedStrip(const QImage &image, const QRect &source, bool horizontal, qreal dpr)
{
    const int length = int(s_stripLength * dpr);
    QImage strip(horizontal ? length : source.width(), horizontal ? source.height() : length,
        QImage::Format_ARGB32_Premultiplied);
    QPainter p(&strip);
    // A new QImage has uninitialised pixels; Source mode overwrites them where blending would mix
    // them in.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The source is one pixel thick along the strip, so stretching it just repeats that pixel and
    // leaves the fade across the strip as it was.
    p.drawImage(strip.rect(), image, source);
    p.end();
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

void cutPiece(Piece &piece, qreal dpr)
{
    // With a corner of 33, a ratio of 1 gives a side of 67 and a mid of 33; a ratio of 2 gives c
    // 66, a side of 134 and a mid of 67.
    const int c = int(std::lround(piece.corner * dpr));
    const int side = piece.image.width();
    const int mid = side / 2;
    piece.top = repeatedStrip(piece.image, QRect(mid, 0, 1, c), true, dpr);
    piece.bottom = repeatedStrip(piece.image, QRect(mid, side - c, 1, c), true, dpr);
    piece.left = repeatedStrip(piece.image, QRect(0, mid, c, 1), false, dpr);
    piece.right = repeatedStrip(piece.image, QRect(side - c, mid, c, 1), false, dpr);
    // The image stores premultiplied pixels, while QColor expects plain ones.
    piece.middle = QColor::fromRgba(qUnpremultiply(piece.image.pixel(mid, mid)));
}

} // namespace

std::vector<float> gaussianKernel(qreal sigma)
{
    // A sigma of 1.5 gives a radius of 5 and 11 weights. Sigma must be above zero because it is
    // divided by below; gaussianBlur returns early otherwise.
    const int radius = qMax(1, int(std::ceil(sigma * s_reachInSigmas)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float v = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[size_t(i + radius)] = v;
        sum += v;
    }
    // The cut tails would otherwise leave the sum off one and shift the level of flat areas.
    for (float &v : kernel) {
        v /= sum;
    }
    return kernel;
}

qreal blurSigma(qreal blurRadius)
{
    // A blur radius of 10 gives about 6.27. Zero means no blur and sends paintBoxShadow to its
    // sharp branch.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

qreal shadowReach(const BoxShadow &shadow)
{
    // Spread 2, blur radius 10 and offset (0, 4) give 2 + 18.82 + 4 + 1, about 25.8. A negative
    // spread is not subtracted, and the larger offset counts for all sides.
    return qMax(0.0, shadow.spread) + blurSigma(shadow.blurRadius) * s_reachInSigmas
        + qMax(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())) + 1;
}

void gaussianBlur(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    int channels = 0;
    if (image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_Grayscale8) {
        channels = 1;
    } else {
        if (image.format() != QImage::Format_ARGB32_Premultiplied) {
            // The caller's image changes format here when it is neither a single channel type nor
            // already premultiplied.
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        channels = 4;
    }
    const std::vector<float> kernel = gaussianKernel(sigma);
    // A normal blur splits into a horizontal and a vertical pass, so the cost per pixel grows with
    // the kernel's length and not its square.
    blurPass(
        image.bits(), image.width(), image.height(), image.bytesPerLine(), channels, true, kernel);
    blurPass(
        image.bits(), image.width(), image.height(), image.bytesPerLine(), channels, false, kernel);
}

void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0) {
        return;
    }
    QRectF shape = box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread)
                       .translated(shadow.offset);
    // A negative spread can shrink the box to nothing.
    if (shape.width() <= 0 || shape.height() <= 0) {
        return;
    }
    // The corner grows or shrinks with the spread, but stays between zero and half the shorter
    // side.
    const qreal shapeRadius =
        qBound(0.0, radius + shadow.spread, qMin(shape.width(), shape.height()) / 2);
    const qreal sigma = blurSigma(shadow.blurRadius);
    if (sigma <= 0) {
        // Restoring hands the caller's pen, brush and hints back unchanged.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow.color);
        painter.drawRoundedRect(shape, shapeRadius, shapeRadius);
        painter.restore();
        return;
    }

    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    static QCache<QString, Piece> s_cache(s_cacheKilobytes);
    // Rounding lets nearly equal shadows share a piece: sigma 6.27 becomes 100 sixteenths, which
    // is 6.25. The piece is built from the same rounded values, so it does not depend on which
    // caller came first.
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(std::lround(shapeRadius * 4))
                            .arg(std::lround(sigma * 16))
                            .arg(shadow.color.rgba())
                            .arg(dpr);
    // Drawn from a copy (its images are shared, not copied): the cache owns what it is handed
    // and deletes a piece dearer than its whole budget at once, inside insert().
    Piece piece;
    if (const Piece *cached = s_cache.object(key)) {
        piece = *cached;
    } else {
        piece.image = shadowPiece(std::lround(shapeRadius * 4) / 4.0,
            std::lround(sigma * 16) / 16.0, shadow.color, dpr, piece.corner);
        cutPiece(piece, dpr);
        // In kilobytes, as the cache's budget: a 67 by 67 image takes 17956 bytes and costs 17.
        // The minimum of 1 keeps tiny pieces from counting as free.
        const qsizetype cost = qMax<qsizetype>(1, piece.image.sizeInBytes() / 1024);
        if (cost <= s_cache.maxCost()) {
            s_cache.insert(key, new Piece(piece), cost);
        }
    }
    // The extra pixel matches the margin shadowPiece leaves around the body, so the body's edge
    // lands on the shape's edge.
    const qreal reach = sigma * s_reachInSigmas + 1;
    // On whole device pixels: the nine pieces meet edge to edge, and pieces placed at
    // fractions round apart, which leaves lines where they overlap or miss each other.
    const auto snap = [dpr](qreal v) { return std::round(v * dpr) / dpr; };
    const QRectF unsnapped = shape.adjusted(-reach, -reach, reach, reach);
    const QRectF target(QPointF(snap(unsnapped.left()), snap(unsnapped.top())),
        QPointF(snap(unsnapped.right()), snap(unsnapped.bottom())));
    const qreal c = piece.corner;
    // Too small for two corners: draw the piece squeezed (small boxes only).
    if (target.width() < 2 * c || target.height() < 2 * c) {
        painter.drawImage(target, piece.image);
        return;
    }
    const QImage &image = piece.image;
    // Source rectangles are in the image's device pixels, targets in logical ones.
    auto src = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(x * dpr, y * dpr, w * dpr, h * dpr);
    };
    const qreal l = target.left(), t = target.top(), r = target.right(), b = target.bottom();
    const qreal midW = target.width() - 2 * c, midH = target.height() - 2 * c;
    painter.drawImage(QRectF(l, t, c, c), image, src(0, 0, c, c));
    // Starting at c + 1 skips the middle column: with c 33, the right corner covers 34 to 67.
    painter.drawImage(QRectF(r - c, t, c, c), image, src(c + 1, 0, c, c));
    painter.drawImage(QRectF(l, b - c, c, c), image, src(0, c + 1, c, c));
    painter.drawImage(QRectF(r - c, b - c, c, c), image, src(c + 1, c + 1, c, c));
    // Strips do not vary along their length, so their repeats join without a seam and may be cut
    // off anywhere.
    painter.drawTiledPixmap(QRectF(l + c, t, midW, c), piece.top);
    painter.drawTiledPixmap(QRectF(l + c, b - c, midW, c), piece.bottom);
    painter.drawTiledPixmap(QRectF(l, t + c, c, midH), piece.left);
    painter.drawTiledPixmap(QRectF(r - c, t + c, c, midH), piece.right);
    painter.fillRect(QRectF(l + c, t + c, midW, midH), piece.middle);
}

} // namespace korvane
