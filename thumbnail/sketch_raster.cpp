#include "sketch_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace korvane {
namespace {

constexpr Rgb kBlack{ 0, 0, 0 };
constexpr Rgb kWhite{ 255, 255, 255 };
constexpr double kReferenceShortSide = 800; // sizes are designed for this thumbnail side
constexpr double kMaxScale = 5;
constexpr double kDashLength = 13;
constexpr double kDashPeriod = 21; // dash plus gap

CanvasPoint operator+(CanvasPoint a, CanvasPoint b)
{
    return { a.x + b.x, a.y + b.y };
}
CanvasPoint operator-(CanvasPoint a, CanvasPoint b)
{
    return { a.x - b.x, a.y - b.y };
}
CanvasPoint operator*(double k, CanvasPoint a)
{
    return { k * a.x, k * a.y };
}

// Pixel index range [first, last] covering [low, high], clipped to [0, size - 1]; empty when
// first > last. Clamping in double keeps far-off points from overflowing the conversion.
void clippedRange(double low, double high, uint32_t size, int64_t &first, int64_t &last)
{
    const double limit = static_cast<double>(size) + 1;
    first = static_cast<int64_t>(std::clamp(std::floor(low), -1.0, limit));
    last = static_cast<int64_t>(std::clamp(std::ceil(high), -1.0, limit));
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, static_cast<int64_t>(size) - 1);
}

uint8_t *pixelAt(const PixelCanvas &canvas, int64_t column, int64_t row)
{
    return canvas.pixels + static_cast<size_t>(row) * canvas.stride
        + static_cast<size_t>(column) * 4;
}

// Where the horizontal line at `y` crosses the capsule of the points within `reach` of the
// segment from `from` to `to`: from `low` to `high`, the span the capsule's two end discs and
// the band along its middle cover on it (the capsule is convex: one span), with `low` above
// `high` when the line misses it. False when the figures overflow; the caller then tests every
// pixel of the row.
bool capsuleRowSpan(
    CanvasPoint from, CanvasPoint to, double reach, double y, double &low, double &high)
{
    const CanvasPoint segment = to - from;
    const double lengthSquared = segment.x * segment.x + segment.y * segment.y;
    if (!std::isfinite(lengthSquared) || !std::isfinite(from.x) || !std::isfinite(from.y)
        || !std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(reach)) {
        return false;
    }
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (const CanvasPoint &end : { from, to }) {
        const double rise = y - end.y;
        const double squared = reach * reach - rise * rise;
        if (squared >= 0) {
            const double run = std::sqrt(squared);
            low = std::min(low, end.x - run);
            high = std::max(high, end.x + run);
        }
    }
    if (lengthSquared > 0) {
        // Along the line at y both the place along the segment (0 to 1) and the distance
        // across it (within the reach) change linearly with x: each bounds x on both sides.
        double bandLow = -std::numeric_limits<double>::infinity();
        double bandHigh = -bandLow;
        bool band = true;
        const auto bound = [&](double slope, double offset, double least, double most) {
            if (slope == 0) {
                band = band && offset >= least && offset <= most;
                return;
            }
            const double a = (least - offset) / slope;
            const double b = (most - offset) / slope;
            bandLow = std::max(bandLow, std::min(a, b));
            bandHigh = std::min(bandHigh, std::max(a, b));
        };
        const double rise = y - from.y;
        const double length = std::sqrt(lengthSquared);
        bound(segment.x / lengthSquared, (rise * segment.y - from.x * segment.x) / lengthSquared, 0,
            1);
        bound(segment.y / length, -(from.x * segment.y + rise * segment.x) / length, -reach, reach);
        if (band && bandLow <= bandHigh) {
            low = std::min(low, bandLow);
            high = std::max(high, bandHigh);
        }
    }
    return !std::isnan(low) && !std::isnan(high);
}

void strokePass(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to, bool dashed,
    double scale, double width, Rgb color, double opacity)
{
    const CanvasPoint delta = to - from;
    const double length = std::hypot(delta.x, delta.y);
    if (!dashed || length == 0) {
        fillCapsule(canvas, from, to, width, color, opacity);
        return;
    }
    const CanvasPoint unit = (1 / length) * delta;
    for (double start = 0; start < length; start += kDashPeriod * scale) {
        const double end = std::min(start + kDashLength * scale, length);
        fillCapsule(canvas, from + start * unit, from + end * unit, width, color, opacity);
    }
}

void endMarker(const PixelCanvas &canvas, int32_t styleIndex, CanvasPoint end, CanvasPoint unit,
    double scale, Rgb color, double opacity)
{
    const SketchStyleLook &look = sketchStyleLook(styleIndex);
    const double s = scale;
    const double length = look.endpointLength;
    const double halfWidth = look.endpointHalfWidth;
    const CanvasPoint normal{ -unit.y, unit.x };
    switch (styleIndex) {
    case 1: {
        const CanvasPoint slash = length / 2 * s
            * CanvasPoint{ (unit.x - unit.y) / std::sqrt(2.0), (unit.x + unit.y) / std::sqrt(2.0) };
        const CapsuleCoat coats[] = { { 4.1 * s, kBlack, 0.72 * opacity },
            { 1.8 * s, color, opacity } };
        fillCapsules(canvas, end - slash, end + slash, coats);
        break;
    }
    case 2:
        for (const double side : { -1.0, 1.0 }) {
            const CanvasPoint barb = end + length * s * unit + side * halfWidth * s * normal;
            const CapsuleCoat coats[] = { { 6 * s, kBlack, 0.9 * opacity },
                { 2.8 * s, color, opacity } };
            fillCapsules(canvas, end, barb, coats);
        }
        break;
    case 3: {
        const CapsuleCoat coats[] = { { 8.8 * s, kBlack, 0.72 * opacity },
            { 4.7 * s, color, opacity } };
        fillCapsules(canvas, end, end, coats);
        break;
    }
    case 4: {
        const CanvasPoint bar = length / 2 * s * normal;
        const CapsuleCoat coats[] = { { 5 * s, kBlack, 0.82 * opacity },
            { 2.2 * s, color, opacity } };
        fillCapsules(canvas, end - bar, end + bar, coats);
        fillCapsule(canvas, end, end, 4.8 * s, kWhite, 0.72 * opacity);
        break;
    }
    default:
        fillTriangle(canvas, end, end + length * s * unit + halfWidth * s * normal,
            end + length * s * unit - halfWidth * s * normal, color, opacity);
        break;
    }
}

void drawStroke(const PixelCanvas &canvas, const SketchStroke &stroke, double scale)
{
    const int32_t styleIndex = std::clamp<int32_t>(stroke.styleIndex, 0, 4);
    const SketchStyleLook &look = sketchStyleLook(styleIndex);
    const CanvasPoint p{ stroke.startX * canvas.width, stroke.startY * canvas.height };
    const CanvasPoint q{ stroke.endX * canvas.width, stroke.endY * canvas.height };
    const double w = look.widthFactor * stroke.strokeWidth;

    const CapsuleCoat coats[] = { { (look.haloExtraWidth + w) * scale, kBlack, look.haloOpacity },
        { w * scale, stroke.color, stroke.opacity },
        { std::max(0.28 * w, 0.75) * scale, kWhite, look.highlightOpacity * stroke.opacity } };
    const bool widestFirst = coats[0].width >= coats[1].width && coats[0].width >= coats[2].width;
    if (!stroke.dashed && widestFirst) {
        fillCapsules(canvas, p, q, coats);
    } else {
        // Dashes of one pass may overlap each other, so each pass is drawn whole in turn.
        for (const CapsuleCoat &coat : coats) {
            strokePass(canvas, p, q, stroke.dashed, scale, coat.width, coat.color, coat.opacity);
        }
    }

    const CanvasPoint delta = q - p;
    const double length = std::hypot(delta.x, delta.y);
    if (length < 1 && styleIndex != 3) {
        return; // too short to point anywhere; the dots of style 3 need no direction
    }
    const CanvasPoint unit = length > 0 ? (1 / length) * delta : CanvasPoint{};
    endMarker(canvas, styleIndex, p, unit, scale, stroke.color, stroke.opacity);
    endMarker(canvas, styleIndex, q, -1.0 * unit, scale, stroke.color, stroke.opacity);
}

} // namespace

void blendPixel(uint8_t *pixel, Rgb color, double opacity, double coverage)
{
    const double alpha = std::clamp(opacity * coverage, 0.0, 1.0);
    // Rounded halves away from zero, as std::lround does, without its call: the difference of
    // a value below 256 and its whole part is exact.
    const double scaled = alpha * 255;
    int n = static_cast<int>(scaled);
    n += scaled - n >= 0.5 ? 1 : 0;
    if (n == 0) {
        return;
    }
    const auto mix = [n](int source, int target) {
        return static_cast<uint8_t>((source * n + target * (255 - n) + 127) / 255);
    };
    pixel[0] = mix(color.blue, pixel[0]);
    pixel[1] = mix(color.green, pixel[1]);
    pixel[2] = mix(color.red, pixel[2]);
    pixel[3] = static_cast<uint8_t>((pixel[3] * (255 - n) + 127) / 255 + n);
}

void fillCapsule(const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to, double width,
    Rgb color, double opacity)
{
    const CapsuleCoat coat{ width, color, opacity };
    fillCapsules(canvas, from, to, std::span(&coat, 1));
}

void fillCapsules(
    const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to, std::span<const CapsuleCoat> coats)
{
    if (coats.empty()) {
        return;
    }
    // Each coat's reach, and the squared distances within which a pixel is covered whole and
    // beyond which not at all, which tell most pixels without a root; the margins are far
    // wider than its rounding, so only the pixels of a soft edge take the exact distance.
    struct Reach
    {
        double reach;
        double insideSquared;
        double outsideSquared;
    };
    std::array<Reach, 4> reaches{};
    const size_t count = std::min(coats.size(), reaches.size());
    for (size_t i = 0; i < count; ++i) {
        const double reach = std::max(coats[i].width / 2, 0.5) + 0.75;
        const double inside = std::max(reach - 1, 0.0);
        reaches[i] = { reach, inside * inside * (1 - 1e-9), reach * reach * (1 + 1e-9) };
    }
    const double half = std::max(coats[0].width / 2, 0.5);
    const double reach = reaches[0].reach;
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    clippedRange(std::min(from.y, to.y) - half - 1, std::max(from.y, to.y) + half + 1,
        canvas.height, firstRow, lastRow);
    clippedRange(std::min(from.x, to.x) - half - 1, std::max(from.x, to.x) + half + 1, canvas.width,
        firstColumn, lastColumn);
    const CanvasPoint segment = to - from;
    const double lengthSquared = segment.x * segment.x + segment.y * segment.y;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int64_t first = firstColumn;
        int64_t last = lastColumn;
        double low = 0;
        double high = 0;
        if (capsuleRowSpan(from, to, reach, row + 0.5, low, high)) {
            // Columns whose centres lie in the span, and one more on each side for rounding.
            int64_t spanFirst = 0;
            int64_t spanLast = 0;
            clippedRange(low - 1.5, high + 0.5, canvas.width, spanFirst, spanLast);
            first = std::max(first, spanFirst);
            last = std::min(last, spanLast);
        }
        for (int64_t column = first; column <= last; ++column) {
            const CanvasPoint centre{ column + 0.5, row + 0.5 };
            CanvasPoint nearest = from;
            if (lengthSquared > 0) {
                const CanvasPoint offset = centre - from;
                const double t = std::clamp(
                    (offset.x * segment.x + offset.y * segment.y) / lengthSquared, 0.0, 1.0);
                nearest = from + t * segment;
            }
            const double dx = centre.x - nearest.x;
            const double dy = centre.y - nearest.y;
            const double squared = dx * dx + dy * dy;
            if (squared > reaches[0].outsideSquared) {
                continue;
            }
            double distance = -1; // worked out when a soft edge first needs it
            for (size_t i = 0; i < count; ++i) {
                const Reach &coat = reaches[i];
                if (squared > coat.outsideSquared) {
                    continue;
                }
                double coverage = 1;
                if (!(squared < coat.insideSquared)) {
                    if (distance < 0) {
                        distance = std::hypot(dx, dy);
                    }
                    coverage = std::clamp(coat.reach - distance, 0.0, 1.0);
                }
                if (coverage > 0) {
                    blendPixel(
                        pixelAt(canvas, column, row), coats[i].color, coats[i].opacity, coverage);
                }
            }
        }
    }
}

void fillTriangle(const PixelCanvas &canvas, CanvasPoint a, CanvasPoint b, CanvasPoint c, Rgb color,
    double opacity)
{
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    clippedRange(
        std::min({ a.y, b.y, c.y }), std::max({ a.y, b.y, c.y }), canvas.height, firstRow, lastRow);
    clippedRange(std::min({ a.x, b.x, c.x }), std::max({ a.x, b.x, c.x }), canvas.width,
        firstColumn, lastColumn);
    const auto edge = [](CanvasPoint from, CanvasPoint to, CanvasPoint point) {
        return (to.x - from.x) * (point.y - from.y) - (to.y - from.y) * (point.x - from.x);
    };
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const CanvasPoint centre{ column + 0.5, row + 0.5 };
            const double e0 = edge(a, b, centre);
            const double e1 = edge(b, c, centre);
            const double e2 = edge(c, a, centre);
            const bool allNonNegative = e0 >= 0 && e1 >= 0 && e2 >= 0;
            const bool allNonPositive = e0 <= 0 && e1 <= 0 && e2 <= 0;
            if (allNonNegative || allNonPositive) {
                blendPixel(pixelAt(canvas, column, row), color, opacity, 1);
            }
        }
    }
}

void drawSketchStrokes(const PixelCanvas &canvas, std::span<const SketchStroke> strokes)
{
    if (canvas.pixels == nullptr || canvas.width == 0 || canvas.height == 0
        || canvas.stride < size_t{ 4 } * canvas.width || strokes.empty()) {
        return;
    }
    const double scale =
        std::clamp(std::min(canvas.width, canvas.height) / kReferenceShortSide, 1.0, kMaxScale);
    for (const SketchStroke &stroke : strokes) {
        drawStroke(canvas, stroke, scale);
    }
}

} // namespace korvane
