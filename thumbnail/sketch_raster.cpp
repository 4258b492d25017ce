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

// The weight of a blend in 255ths: the opacity times the coverage, clamped to 0..1 and rounded
// halves away from zero, as std::lround does, without its call: the difference of a value
// below 256 and its whole part is exact.
inline int blendWeight(double opacity, double coverage)
{
    const double scaled = std::clamp(opacity * coverage, 0.0, 1.0) * 255;
    const int n = static_cast<int>(scaled);
    return n + static_cast<int>(scaled - n >= 0.5);
}

// A colour ready to blend at weight n: each channel becomes (source * n + target * (255 - n) +
// 127) / 255; the alpha channel takes 255 for its source, which is the coverage's alpha added
// to the target's share. The four channels go in 16-bit lanes of one 64-bit word, where neither
// sum nor quotient reaches the next lane, and x / 255 is (x + 1 + (x >> 8)) >> 8 below 65535.
struct Paint
{
    Paint(Rgb color, int n)
        : Paint(colorLanes(color), n)
    {
    }
    Paint(uint64_t colorLanes, int n)
        : base(colorLanes * static_cast<uint64_t>(n) + kLaneOnes * 127)
        , keep(255 - static_cast<uint64_t>(n))
    {
    }
    static uint64_t colorLanes(Rgb color) { return lanes(color.blue, color.green, color.red, 255); }
    static uint64_t lanes(uint64_t blue, uint64_t green, uint64_t red, uint64_t alpha)
    {
        return blue | green << 16 | red << 32 | alpha << 48;
    }
    void apply(uint8_t *pixel) const
    {
        uint64_t x = base + lanes(pixel[0], pixel[1], pixel[2], pixel[3]) * keep;
        x = ((x + kLaneOnes + ((x >> 8) & kLaneLowBytes)) >> 8) & kLaneLowBytes;
        pixel[0] = static_cast<uint8_t>(x);
        pixel[1] = static_cast<uint8_t>(x >> 16);
        pixel[2] = static_cast<uint8_t>(x >> 32);
        pixel[3] = static_cast<uint8_t>(x >> 48);
    }
    // `count` pixels from `pixel` on.
    void applyToRun(uint8_t *pixel, int64_t count) const
    {
        for (int64_t i = 0; i < count; ++i) {
            apply(pixel + 4 * i);
        }
    }

    static constexpr uint64_t kLaneOnes = 0x0001000100010001;
    static constexpr uint64_t kLaneLowBytes = 0x00ff00ff00ff00ff;
    uint64_t base;
    uint64_t keep;
};

// Beyond this the rows' spans of a capsule are not worked out: the rounding of the squared
// distances, relative to the coordinates, could then reach the margin by which a span's pixels
// are known to be covered whole.
constexpr double kFarCoordinate = 1e7;

// A capsule's segment, for the squared distance of a pixel centre from it and for the span of
// each row that lies within a reach of it.
class CapsuleShape
{
public:
    CapsuleShape(CanvasPoint from, CanvasPoint to)
        : m_from(from)
        , m_segment(to - from)
        , m_lengthSquared(m_segment.x * m_segment.x + m_segment.y * m_segment.y)
    {
        const bool near = std::abs(from.x) <= kFarCoordinate && std::abs(from.y) <= kFarCoordinate
            && std::abs(to.x) <= kFarCoordinate && std::abs(to.y) <= kFarCoordinate;
        m_spans = near; // false for NaN too
        if (m_spans && m_lengthSquared > 0) {
            m_length = std::sqrt(m_lengthSquared);
            m_unit = (1 / m_length) * m_segment;
        }
    }

    // Whether spans() is worked out; otherwise every pixel of a row is tested.
    bool spans() const { return m_spans; }

    // The squared distances of the pixel centres on the row at y, with what is the same all
    // along it worked out once.
    class RowDistance
    {
    public:
        RowDistance(const CapsuleShape &shape, double y)
            : m_shape(shape)
            , m_y(y)
            , m_riseAlong((y - shape.m_from.y) * shape.m_segment.y)
        {
        }
        double squared(int64_t column) const
        {
            const CapsuleShape &shape = m_shape;
            const double x = column + 0.5;
            CanvasPoint nearest = shape.m_from;
            if (shape.m_lengthSquared > 0) {
                const double t = std::clamp(((x - shape.m_from.x) * shape.m_segment.x + m_riseAlong)
                        / shape.m_lengthSquared,
                    0.0, 1.0);
                nearest = shape.m_from + t * shape.m_segment;
            }
            const double dx = x - nearest.x;
            const double dy = m_y - nearest.y;
            return dx * dx + dy * dy;
        }

    private:
        const CapsuleShape &m_shape;
        double m_y;
        double m_riseAlong;
    };

    // The row at y, for span().
    struct Row
    {
        double y = 0;
        double along = 0; // the segment's place at the row's x = from.x, unscaled
        double across = 0; // the distance from the segment's line there, along its normal
        double alongLow = 0; // x offsets from from.x between which the place is 0 to length
        double alongHigh = 0;
    };
    Row row(double y) const
    {
        Row row;
        row.y = y;
        const double rise = y - m_from.y;
        row.along = rise * m_unit.y;
        row.across = rise * m_unit.x;
        row.alongLow = -std::numeric_limits<double>::infinity();
        row.alongHigh = std::numeric_limits<double>::infinity();
        if (m_unit.x != 0) {
            const double a = -row.along / m_unit.x;
            const double b = (m_length - row.along) / m_unit.x;
            row.alongLow = std::min(a, b);
            row.alongHigh = std::max(a, b);
        } else if (row.along < 0 || row.along > m_length) {
            row.alongLow = std::numeric_limits<double>::infinity();
        }
        return row;
    }

    // Where the row crosses the capsule of the points within `reach`: from `low` to `high`, the
    // span its two end discs and the band along its middle cover on it (the capsule is convex:
    // one span), with `low` above `high` when the row misses it.
    void span(const Row &row, double reach, double &low, double &high) const
    {
        low = std::numeric_limits<double>::infinity();
        high = -low;
        for (const CanvasPoint end : { m_from, m_from + m_segment }) {
            const double rise = row.y - end.y;
            const double squared = reach * reach - rise * rise;
            if (squared >= 0) {
                const double run = std::sqrt(squared);
                low = std::min(low, end.x - run);
                high = std::max(high, end.x + run);
            }
        }
        if (m_length == 0) {
            return;
        }
        // Across the line the distance changes linearly with x too.
        double bandLow = row.alongLow;
        double bandHigh = row.alongHigh;
        if (m_unit.y != 0) {
            const double a = (row.across - reach) / m_unit.y;
            const double b = (row.across + reach) / m_unit.y;
            bandLow = std::max(bandLow, std::min(a, b));
            bandHigh = std::min(bandHigh, std::max(a, b));
        } else if (std::abs(row.across) > reach) {
            return;
        }
        if (bandLow <= bandHigh) {
            low = std::min(low, m_from.x + bandLow);
            high = std::max(high, m_from.x + bandHigh);
        }
    }

private:
    CanvasPoint m_from;
    CanvasPoint m_segment;
    double m_lengthSquared = 0;
    double m_length = 0;
    CanvasPoint m_unit;
    bool m_spans = false;
};

// One coat of a capsule: a pixel is covered by its reach less the distance of its centre from
// the segment, up to whole.
struct CoatPlan
{
    CoatPlan() = default;
    explicit CoatPlan(const CapsuleCoat &coat)
        : lanes(Paint::colorLanes(coat.color))
        , opacity(coat.opacity)
        , reach(std::max(coat.width / 2, 0.5) + 0.75)
        , fullWeight(blendWeight(coat.opacity, 1))
    {
        const double inside = std::max(reach - 1, 0.0);
        insideSquared = inside * inside * (1 - 1e-9);
        outsideSquared = reach * reach * (1 + 1e-9);
        // A pixel passing this stricter test is covered whole by a margin that the rounding of
        // any squared distance within kFarCoordinate stays far below, and so is every pixel
        // between two such on a row, the capsule being convex.
        surelyInsideSquared = inside * inside * (1 - 1e-6);
    }

    // For any figures: the squared distances within which a pixel is covered whole and beyond
    // which not at all tell most pixels without a root; their margins are far wider than its
    // rounding.
    void blend(uint8_t *pixel, double squared) const
    {
        if (squared > outsideSquared) {
            return;
        }
        double coverage = 1;
        if (!(squared < insideSquared)) {
            coverage = std::clamp(reach - std::sqrt(squared), 0.0, 1.0);
        }
        if (coverage > 0) {
            const int n = blendWeight(opacity, coverage);
            if (n != 0) {
                Paint(lanes, n).apply(pixel);
            }
        }
    }

    // The same blend without its tests, for finite figures: a pixel beyond the reach rounds to
    // weight 0, which leaves it as it is, and one inside clamps to coverage 1. Used on a coat's
    // soft edge, where nearly every pixel takes the root.
    void blendFinite(uint8_t *pixel, double squared) const
    {
        const double coverage = std::clamp(reach - std::sqrt(squared), 0.0, 1.0);
        Paint(lanes, blendWeight(opacity, coverage)).apply(pixel);
    }

    uint64_t lanes = 0;
    double opacity = 0;
    double reach = 0;
    int fullWeight = 0;
    double insideSquared = 0;
    double outsideSquared = 0;
    double surelyInsideSquared = 0;
};

// Columns [first, last] of the pixels whose centres lie in [low, high], within [least, most].
// The bounds are clamped first, so that the whole parts are taken by conversion alone.
inline void centreColumns(
    double low, double high, int64_t least, int64_t most, int64_t &first, int64_t &last)
{
    const double lowest = static_cast<double>(least) - 1;
    const double highest = static_cast<double>(most) + 1;
    const double left = std::clamp(low - 0.5, lowest, highest);
    const double right = std::clamp(high - 0.5, lowest, highest);
    first = static_cast<int64_t>(left); // towards zero: up for negatives
    first += static_cast<double>(first) < left ? 1 : 0;
    last = static_cast<int64_t>(right);
    last -= static_cast<double>(last) > right ? 1 : 0;
    first = std::max(first, least);
    last = std::min(last, most);
}

// Up to four coats of one capsule, row by row, each coat in turn on a row.
void fillCoats(
    const PixelCanvas &canvas, CanvasPoint from, CanvasPoint to, std::span<const CapsuleCoat> coats)
{
    std::array<CoatPlan, 4> plans;
    double half = 0.5;
    bool measurable = true; // figures within which the rows' spans are worked out
    for (size_t i = 0; i < coats.size(); ++i) {
        plans[i] = CoatPlan(coats[i]);
        half = std::max(half, coats[i].width / 2);
        measurable = measurable && std::abs(plans[i].reach) <= kFarCoordinate
            && std::isfinite(coats[i].opacity);
    }
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    clippedRange(std::min(from.y, to.y) - half - 1, std::max(from.y, to.y) + half + 1,
        canvas.height, firstRow, lastRow);
    clippedRange(std::min(from.x, to.x) - half - 1, std::max(from.x, to.x) + half + 1, canvas.width,
        firstColumn, lastColumn);
    const CapsuleShape shape(from, to);
    const bool spans = shape.spans() && measurable;
    // A hair beyond the span on either side, for its rounding: only pixels with no coverage
    // lie there.
    constexpr double kSlack = 1e-3;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.5;
        const CapsuleShape::Row shapeRow = shape.row(y);
        const CapsuleShape::RowDistance distance(shape, y);
        uint8_t *line = pixelAt(canvas, 0, row);
        for (size_t i = 0; i < coats.size(); ++i) {
            const CoatPlan &coat = plans[i];
            if (!spans) {
                for (int64_t column = firstColumn; column <= lastColumn; ++column) {
                    coat.blend(line + 4 * column, distance.squared(column));
                }
                continue;
            }
            double low = 0;
            double high = 0;
            shape.span(shapeRow, coat.reach, low, high);
            int64_t first = 0;
            int64_t last = 0;
            centreColumns(low - kSlack, high + kSlack, firstColumn, lastColumn, first, last);
            // The soft edge from the left up to the first pixel surely covered whole, then from
            // the right back to the last one; all pixels between them are covered whole too.
            const double surelyInside = coat.fullWeight != 0 ? coat.surelyInsideSquared : -1;
            int64_t column = first;
            for (; column <= last; ++column) {
                const double squared = distance.squared(column);
                if (squared < surelyInside) {
                    break;
                }
                coat.blendFinite(line + 4 * column, squared);
            }
            if (column > last) {
                continue;
            }
            const int64_t innerFirst = column;
            for (column = last; column > innerFirst; --column) {
                const double squared = distance.squared(column);
                if (squared < surelyInside) {
                    break;
                }
                coat.blendFinite(line + 4 * column, squared);
            }
            Paint(coat.lanes, coat.fullWeight)
                .applyToRun(line + 4 * innerFirst, column - innerFirst + 1);
        }
    }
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
    const int n = blendWeight(opacity, coverage);
    if (n != 0) {
        Paint(color, n).apply(pixel);
    }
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
    // Each pixel takes its coats in order whichever four are drawn together.
    for (size_t at = 0; at < coats.size(); at += 4) {
        fillCoats(canvas, from, to, coats.subspan(at, std::min<size_t>(4, coats.size() - at)));
    }
}

void fillTriangle(const PixelCanvas &canvas, CanvasPoint a, CanvasPoint b, CanvasPoint c, Rgb color,
    double opacity)
{
    const int n = blendWeight(opacity, 1);
    if (n == 0) {
        return;
    }
    const Paint paint(color, n);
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
                paint.apply(pixelAt(canvas, column, row));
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
