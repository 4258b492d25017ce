/*
 * Scales a crop by giving each target pixel the weighted mean of the source area under it. The
 * shares are worked out once per axis, then applied in two passes: the source rows of a target row
 * are summed into one line of floats, and that line is then summed across for each target pixel.
 * Splitting the axes keeps the column pass from going back to the source rows for each target
 * pixel.
 */
#include "cloud/previews/preview_area_resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// The source pixels one target pixel of an axis covers, with the share of each.
struct AreaSpan
{
    // Counted from the edge of the crop, not of the image; the crop's offset is added where the
    // source line is read.
    int first = 0;
    std::vector<float> weights;
};

// Resizing 5 pixels to 2 gives a scale of 2.5. The first span covers 0 to 2.5 with weights 0.4,
// 0.4 and 0.2; the second starts at pixel 2 with 0.2, 0.4 and 0.4, so both share the middle pixel.
// When enlarging, a span may lie within a single pixel, which then weighs 1.
std::vector<AreaSpan> areaSpans(int sourceLength, int targetLength)
{
    const double scale = double(sourceLength) / targetLength;
    std::vector<AreaSpan> spans(static_cast<size_t>(targetLength));
    for (int index = 0; index < targetLength; ++index) {
        const double start = index * scale;
        const double end = std::min<double>((index + 1) * scale, sourceLength);
        AreaSpan &span = spans[static_cast<size_t>(index)];
        span.first = std::min(static_cast<int>(std::floor(start)), sourceLength - 1);
        // The end is exclusive: a span ending at exactly 2.0 stops at pixel 1. The clamps keep
        // rounding errors from reaching past the axis.
        const int last =
            std::max(span.first, std::min(static_cast<int>(std::ceil(end)) - 1, sourceLength - 1));
        for (int pixel = span.first; pixel <= last; ++pixel) {
            const double covered =
                std::min<double>(end, pixel + 1) - std::max<double>(start, pixel);
            span.weights.push_back(static_cast<float>(std::max(covered, 0.0) / scale));
        }
    }
    return spans;
}

quint8 roundedChannel(float value)
{
    // Clamping comes before the cast, since a sum that rounds to 256 would otherwise wrap to 0.
    return static_cast<quint8>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

QImage resizeByAreaAveraging(const QImage &source, const QRect &crop, const QSize &target)
{
    int channels = 0;
    if (source.format() == QImage::Format_RGB888) {
        channels = 3;
    } else if (source.format() == QImage::Format_RGBA8888_Premultiplied) {
        channels = 4;
    }
    // The scan line arithmetic below has no bounds checks of its own and relies on the crop lying
    // inside the source.
    if (channels == 0 || target.isEmpty() || crop.isEmpty() || !source.rect().contains(crop)) {
        return {};
    }
    QImage result(target, source.format());
    if (result.isNull()) {
        return {};
    }
    const std::vector<AreaSpan> columns = areaSpans(crop.width(), target.width());
    const std::vector<AreaSpan> rows = areaSpans(crop.height(), target.height());
    const size_t rowValues = static_cast<size_t>(crop.width()) * channels;
    std::vector<float> columnSums(rowValues);
    for (int targetY = 0; targetY < target.height(); ++targetY) {
        // Rows first: the source rows of this target row summed by their shares.
        std::fill(columnSums.begin(), columnSums.end(), 0.0f);
        const AreaSpan &rowSpan = rows[static_cast<size_t>(targetY)];
        for (size_t k = 0; k < rowSpan.weights.size(); ++k) {
            const float weight = rowSpan.weights[k];
            const uchar *line = source.constScanLine(crop.y() + rowSpan.first + static_cast<int>(k))
                + static_cast<size_t>(crop.x()) * channels;
            for (size_t value = 0; value < rowValues; ++value) {
                columnSums[value] += weight * static_cast<float>(line[value]);
            }
        }
        uchar *out = result.scanLine(targetY);
        for (int targetX = 0; targetX < target.width(); ++targetX) {
            const AreaSpan &columnSpan = columns[static_cast<size_t>(targetX)];
            for (int channel = 0; channel < channels; ++channel) {
                float sum = 0.0f;
                for (size_t k = 0; k < columnSpan.weights.size(); ++k) {
                    sum += columnSpan.weights[k]
                        * columnSums[(columnSpan.first + k) * channels
                            + static_cast<size_t>(channel)];
                }
                out[targetX * channels + channel] = roundedChannel(sum);
            }
        }
    }
    return result;
}

} // namespace korvane
