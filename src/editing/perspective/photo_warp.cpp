#include "editing/perspective/photo_warp.h"

#include "base/failure.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/photo_perspective_exception.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// Opposite sides closer to parallel than this use the affine map.
constexpr double kAffineLimit = 1e-9;
// Output rows per parallel task.
constexpr int kRowsPerBand = 32;
constexpr int kPngQuality = 50;

double pixelDistance(QPointF p, QPointF q, QSize size)
{
    return std::hypot((p.x() - q.x()) * size.width(), (p.y() - q.y()) * size.height());
}

// Catmull-Rom weights for the four samples around a fraction t in [0, 1). The kernel passes
// through its samples, so an exact pixel position reproduces that pixel.
void cubicWeights(double t, double weights[4])
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    weights[0] = 0.5 * (-t3 + 2 * t2 - t);
    weights[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
    weights[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
    weights[3] = 0.5 * (t3 - t2);
}

int channelValue(double value)
{
    return int(std::clamp(value, 0.0, 255.0) + 0.5);
}

} // namespace

ProjectiveSampling ProjectiveSampling::fromCorners(const PerspectiveCorners &corners)
{
    const double x0 = corners[0].x(), y0 = corners[0].y();
    const double x1 = corners[1].x(), y1 = corners[1].y();
    const double x2 = corners[2].x(), y2 = corners[2].y();
    const double x3 = corners[3].x(), y3 = corners[3].y();
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;

    ProjectiveSampling map;
    if (std::abs(sx) > kAffineLimit || std::abs(sy) > kAffineLimit) {
        const double den = (x1 - x2) * (y3 - y2) - (x3 - x2) * (y1 - y2);
        if (std::abs(den) > kAffineLimit) {
            map.m_g = ((y3 - y2) * sx - (x3 - x2) * sy) / den;
            map.m_h = ((x1 - x2) * sy - sx * (y1 - y2)) / den;
        }
    }
    map.m_a = x1 - x0 + map.m_g * x1;
    map.m_b = x3 - x0 + map.m_h * x3;
    map.m_c = x0;
    map.m_d = y1 - y0 + map.m_g * y1;
    map.m_e = y3 - y0 + map.m_h * y3;
    map.m_f = y0;
    return map;
}

QPointF ProjectiveSampling::map(double u, double v) const
{
    const double w = m_g * u + m_h * v + 1;
    return QPointF((m_a * u + m_b * v + m_c) / w, (m_d * u + m_e * v + m_f) / w);
}

QSize perspectiveOutputSize(
    const PerspectiveCorners &corners, QSize photoSize, std::optional<int> maximumSide)
{
    const auto &[topLeft, topRight, bottomRight, bottomLeft] = corners;
    double width = std::max(pixelDistance(topLeft, topRight, photoSize),
        pixelDistance(bottomLeft, bottomRight, photoSize));
    double height = std::max(pixelDistance(topLeft, bottomLeft, photoSize),
        pixelDistance(topRight, bottomRight, photoSize));
    const double longer = std::max(width, height);
    if (maximumSide && longer > *maximumSide) {
        width *= *maximumSide / longer;
        height *= *maximumSide / longer;
    }
    const double roundedWidth = std::max(1.0, std::round(width));
    const double roundedHeight = std::max(1.0, std::round(height));
    // Checked in floating point first: a crafted size must not overflow the integers.
    if (!(roundedWidth <= kMaximumWarpSide && roundedHeight <= kMaximumWarpSide)
        || roundedWidth * roundedHeight > double(kMaximumWarpPixels)) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
    }
    return QSize(int(roundedWidth), int(roundedHeight));
}

QImage warpPerspective(const QImage &photo, const PerspectiveCorners &corners, QSize outputSize)
{
    const QImage source =
        (photo.format() == QImage::Format_RGB32 || photo.format() == QImage::Format_ARGB32)
        ? photo
        : photo.convertToFormat(QImage::Format_ARGB32);
    QImage output(outputSize, QImage::Format_ARGB32);
    // Either image comes out null when memory runs short.
    if (source.isNull() || output.isNull()) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
    }
    // Raw row pointers, taken once: bands of rows are filled in parallel, and scanLine() on a
    // shared image could detach it from under another band.
    const uchar *sourceBits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    uchar *outputBits = output.bits();
    const qsizetype outputStride = output.bytesPerLine();
    const int lastColumn = source.width() - 1;
    const int lastRow = source.height() - 1;
    const bool opaque = source.format() == QImage::Format_RGB32;
    const ProjectiveSampling sampling = ProjectiveSampling::fromCorners(corners);
    const int width = outputSize.width();
    const int height = outputSize.height();

    auto fillRows = [&](const std::pair<int, int> &band) {
        for (int i = band.first; i < band.second; ++i) {
            const double v = height > 1 ? double(i) / (height - 1) : 0.5;
            auto *target = reinterpret_cast<QRgb *>(outputBits + outputStride * i);
            for (int j = 0; j < width; ++j) {
                const double u = width > 1 ? double(j) / (width - 1) : 0.5;
                const QPointF photoPoint = sampling.map(u, v);
                double sx = photoPoint.x() * lastColumn;
                double sy = photoPoint.y() * lastRow;
                sx = std::isfinite(sx) ? std::clamp(sx, 0.0, double(lastColumn)) : 0.0;
                sy = std::isfinite(sy) ? std::clamp(sy, 0.0, double(lastRow)) : 0.0;
                const int baseX = int(sx);
                const int baseY = int(sy);
                double wx[4];
                double wy[4];
                cubicWeights(sx - baseX, wx);
                cubicWeights(sy - baseY, wy);
                int columns[4];
                for (int k = 0; k < 4; ++k) {
                    columns[k] = std::clamp(baseX - 1 + k, 0, lastColumn);
                }
                double red = 0, green = 0, blue = 0, alpha = 0;
                for (int row = 0; row < 4; ++row) {
                    const auto *line = reinterpret_cast<const QRgb *>(
                        sourceBits + sourceStride * std::clamp(baseY - 1 + row, 0, lastRow));
                    double rowRed = 0, rowGreen = 0, rowBlue = 0, rowAlpha = 0;
                    for (int k = 0; k < 4; ++k) {
                        const QRgb pixel = line[columns[k]];
                        rowRed += wx[k] * qRed(pixel);
                        rowGreen += wx[k] * qGreen(pixel);
                        rowBlue += wx[k] * qBlue(pixel);
                        rowAlpha += wx[k] * qAlpha(pixel);
                    }
                    red += wy[row] * rowRed;
                    green += wy[row] * rowGreen;
                    blue += wy[row] * rowBlue;
                    alpha += wy[row] * rowAlpha;
                }
                target[j] = qRgba(channelValue(red), channelValue(green), channelValue(blue),
                    opaque ? 255 : channelValue(alpha));
            }
        }
    };
    std::vector<std::pair<int, int>> bands;
    for (int first = 0; first < height; first += kRowsPerBand) {
        bands.emplace_back(first, std::min(first + kRowsPerBand, height));
    }
    // The calling worker takes part in the bands, so this cannot stall a busy pool.
    QtConcurrent::blockingMap(bands, fillRows);
    return output;
}

QByteArray encodeCorrectedPhotoPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt turns quality 50 into zlib level 4: on a 12-megapixel photo about four times faster
    // than the default level for a file a few per cent larger.
    writer.setQuality(kPngQuality);
    if (!writer.write(image)) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::encodingFailed);
    }
    return png;
}

PhotoPerspectiveRenderResult renderPerspectivePhoto(
    const QByteArray &photoBytes, const PerspectiveCorners &corners, std::optional<int> maximumSide)
{
    const QString unreadable = QStringLiteral("Fotografije ni mogoče prebrati.");
    PhotoDecoder decoder(photoBytes);
    decoder.setAllocationLimitMiB(int(kMaximumWarpPixels * 4 / (1024 * 1024)));
    // The header tells the size, so an output beyond the limits fails before anything
    // large is allocated.
    const QSize headerSize = decoder.displayedSize();
    if (headerSize.isValid()) {
        perspectiveOutputSize(corners, headerSize, maximumSide);
    }
    const QImage photo = decoder.read();
    if (photo.isNull()) {
        throw FormatException(unreadable);
    }
    const QSize outputSize = perspectiveOutputSize(corners, photo.size(), maximumSide);
    PhotoPerspectiveRenderResult result;
    result.pngBytes = encodeCorrectedPhotoPng(warpPerspective(photo, corners, outputSize));
    result.width = outputSize.width();
    result.height = outputSize.height();
    return result;
}

} // namespace korvane
