/*
 * Fits photos into a fixed canvas and turns it into a JPEG that has passed its own check.
 * composeContactSheet picks the cells for the photo count, has coverImage crop and resize each
 * photo to its cell, draws the tiles and hands the canvas to encodePreviewCanvas. That function
 * walks down the quality ladder and reads its output back through isValidPreviewJpeg before giving
 * it out. Tiles arrive as RGB888 or premultiplied RGBA8888, the two layouts drawTile tells apart.
 */
#include "cloud/previews/preview_canvas.h"

#include "base/failure.h"
#include "cloud/previews/preview_area_resize.h"
#include "cloud/previews/preview_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// resizeByAreaAveraging gives a null image for other formats, so this conversion is what lets
// coverImage accept them.
QImage asCoverFormat(const QImage &image)
{
    if (image.format() == QImage::Format_RGB888
        || image.format() == QImage::Format_RGBA8888_Premultiplied) {
        return image;
    }
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB888);
}

// Puts a covered tile onto the RGB canvas; premultiplied tiles are blended over what is there.
void drawTile(QImage &canvas, const QImage &tile, const QPoint &at)
{
    // Nothing is clipped here: the tile must lie wholly inside the canvas, as the tiles sized to
    // contactSheetCells do.
    for (int y = 0; y < tile.height(); ++y) {
        uchar *out = canvas.scanLine(at.y() + y) + at.x() * 3;
        const uchar *in = tile.constScanLine(y);
        if (tile.format() == QImage::Format_RGB888) {
            std::memcpy(out, in, static_cast<size_t>(tile.width()) * 3);
            continue;
        }
        for (int x = 0; x < tile.width(); ++x) {
            // Premultiplied colour already carries its alpha, so only the canvas is scaled. A
            // channel of 100 at alpha 128 over 238 gives 100 + (238 × 127 + 127) / 255 = 100 + 119
            // = 219. Adding 127 rounds the division to nearest.
            const int transparency = 255 - in[x * 4 + 3];
            for (int channel = 0; channel < 3; ++channel) {
                const int below = out[x * 3 + channel];
                out[x * 3 + channel] = static_cast<uchar>(
                    std::min(255, in[x * 4 + channel] + (below * transparency + 127) / 255));
            }
        }
    }
}

} // namespace

// The sizes add up to the canvas with the gap between them: 358 + 4 + 358 = 720 across and 200 + 4
// + 201 = 405 down. The odd height leaves the lower cells one pixel taller.
QList<QRect> contactSheetCells(int tileCount)
{
    switch (tileCount) {
    case 1:
        return { QRect(0, 0, 720, 405) };
    case 2:
        return { QRect(0, 0, 358, 405), QRect(362, 0, 358, 405) };
    case 3:
        return { QRect(0, 0, 358, 405), QRect(362, 0, 358, 200), QRect(362, 204, 358, 201) };
    case 4:
        return { QRect(0, 0, 358, 200), QRect(362, 0, 358, 200), QRect(0, 204, 358, 201),
            QRect(362, 204, 358, 201) };
    default:
        return {};
    }
}

// Cuts only the axis that is too long. A 4000 × 3000 photo for a 720 × 405 target keeps its width
// and a height of 4000 / 1.778 = 2250, starting at y = (3000 - 2250) / 2 = 375. Neither size may
// have a zero side, as both are divided by. The lower clamp of 1 keeps extreme aspects from
// rounding to an empty crop.
QRect coverCropRect(const QSize &sourceSize, const QSize &targetSize)
{
    const double targetAspect = double(targetSize.width()) / targetSize.height();
    const double sourceAspect = double(sourceSize.width()) / sourceSize.height();
    // std::lround rounds halves away from zero.
    if (targetAspect < sourceAspect) {
        const int cropWidth = static_cast<int>(std::clamp<long>(
            std::lround(sourceSize.height() * targetAspect), 1, sourceSize.width()));
        return QRect((sourceSize.width() - cropWidth) / 2, 0, cropWidth, sourceSize.height());
    }
    const int cropHeight = static_cast<int>(
        std::clamp<long>(std::lround(sourceSize.width() / targetAspect), 1, sourceSize.height()));
    return QRect(0, (sourceSize.height() - cropHeight) / 2, sourceSize.width(), cropHeight);
}

QImage coverImage(const QImage &image, int targetHeight, int targetWidth)
{
    if (image.isNull() || targetHeight < 1 || targetWidth < 1) {
        return {};
    }
    const QImage source = asCoverFormat(image);
    const QSize target(targetWidth, targetHeight);
    return resizeByAreaAveraging(source, coverCropRect(source.size(), target), target);
}

QByteArray composeContactSheet(const QList<QImage> &images)
{
    if (images.isEmpty() || images.size() > kMaxContactSheetTiles) {
        throw FormatException(QStringLiteral("Preview requires between one and four images."));
    }
    QImage canvas(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
    canvas.fill(kPreviewBackground);
    const QList<QRect> cells = contactSheetCells(static_cast<int>(images.size()));
    for (qsizetype index = 0; index < images.size(); ++index) {
        const QRect &cell = cells[index];
        const QImage tile = coverImage(images[index], cell.height(), cell.width());
        // A photo that gives no tile does not fail the sheet; its cell keeps the background.
        if (!tile.isNull()) {
            drawTile(canvas, tile, cell.topLeft());
        }
    }
    return encodePreviewCanvas(canvas);
}

QByteArray encodePreviewCanvas(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Size and validity are tested together, so a JPEG that fails either one moves on to the next
    // lower quality.
    for (const int quality : kPreviewJpegQualities) {
        const QByteArray jpeg = encodeBaselineJpeg(rgb, quality);
        if (jpeg.size() <= kMaxPreviewJpegBytes && isValidPreviewJpeg(jpeg)) {
            return jpeg;
        }
    }
    throw FormatException(QStringLiteral("Generated preview exceeds the safe limit."));
}

bool isValidPreviewJpeg(const QByteArray &bytes)
{
    if (bytes.size() < kMinPreviewJpegBytes || bytes.size() > kMaxPreviewJpegBytes) {
        return false;
    }
    // char may be signed, in which case 0xFF would read as -1 and never equal the marker bytes.
    const auto byteAt = [&bytes](qsizetype index) { return static_cast<uchar>(bytes[index]); };
    if (byteAt(0) != 0xFF || byteAt(1) != 0xD8 || byteAt(bytes.size() - 2) != 0xFF
        || byteAt(bytes.size() - 1) != 0xD9) {
        return false;
    }
    // The header's size first: a small file may declare a frame far too large to decode.
    if (readJpegFrameSize(bytes) != QSize(kPreviewWidth, kPreviewHeight)) {
        return false;
    }
    // The decoded size is compared as well, because a failed decode gives a null image, whose
    // width and height are 0.
    const QImage decoded = decodeJpegRgb(bytes, 1, JpegStrictness::strict);
    return decoded.width() == kPreviewWidth && decoded.height() == kPreviewHeight;
}

} // namespace korvane
