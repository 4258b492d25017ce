/*
 * Turns photo bytes into images and back, and does the whole-pixel arithmetic for sizes, turns and
 * crops. Both encoders go through one helper that writes into memory, and the decode size is
 * worked out apart from the decoding, before the bytes are opened. The functions share no state.
 */
#include "workspace/export/export_image_codec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// A thin strip would otherwise lose a side: 20000 × 1 capped at 320 gives 0.016, which is raised
// to 1.
int roundSide(double side)
{
    return std::max(1, int(std::lround(side)));
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return {};
    }
    buffer.close();
    return bytes;
}

} // namespace

QSize exportDecodeSize(qint64 recordedWidth, qint64 recordedHeight, int maxSide)
{
    const double width = double(recordedWidth);
    const double height = double(recordedHeight);
    // The longer side takes the cap: at 320, 4000 × 3000 becomes 320 × 240. A smaller photo is not
    // enlarged.
    if (recordedWidth >= recordedHeight && recordedWidth > maxSide) {
        return { maxSide, roundSide(maxSide * height / width) };
    }
    if (recordedHeight > maxSide) {
        return { roundSide(maxSide * width / height), maxSide };
    }
    return { int(recordedWidth), int(recordedHeight) };
}

QImage decodeExportPhoto(const QByteArray &bytes, const QSize &size)
{
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The turn follows the scaling, so a size of 320 × 240 with a quarter turn comes out as 240 ×
    // 320.
    reader.setAutoTransform(true);
    if (reader.size() != size) {
        reader.setScaledSize(size);
    }
    return reader.read();
}

QImage decodeExportImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

QByteArray encodeExportPng(const QImage &image)
{
    return encode(image, "png", -1);
}

QByteArray encodeExportJpeg(const QImage &image, int quality)
{
    return encode(image, "jpeg", std::clamp(quality, 1, 100));
}

int normalizedQuarterTurns(int quarterTurns)
{
    // In C++ −1 % 4 is −1; adding 4 gives 3, and the second modulo brings 5 back from 1 + 4 to 1.
    return ((quarterTurns % 4) + 4) % 4;
}

QRect viewportCropRect(const QSize &imageSize, const QSizeF &canvasSize, const QRectF &visible)
{
    const int width = imageSize.width();
    const int height = imageSize.height();
    // Both sides of the canvas must be above zero here, and the image at least one pixel each way
    // for the limits below.
    const double scaleX = width / canvasSize.width();
    const double scaleY = height / canvasSize.height();
    // Limited as reals first, so that a rectangle far past the image cannot overflow an int.
    const auto limited = [](double value, int low, int high) {
        return int(std::clamp(value, double(low), double(high)));
    };
    // The first corner stops a pixel before the far edge to leave room for the second. In an image
    // 100 wide, a view wholly to the right gives 99 and 100.
    const int x0 = limited(std::floor(visible.left() * scaleX), 0, width - 1);
    const int y0 = limited(std::floor(visible.top() * scaleY), 0, height - 1);
    const int x1 = limited(std::ceil(visible.right() * scaleX), x0 + 1, width);
    const int y1 = limited(std::ceil(visible.bottom() * scaleY), y0 + 1, height);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace korvane
