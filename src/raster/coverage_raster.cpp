#include "raster/coverage_raster.h"

#include "raster/coverage_composite.h"

#include <QColor>
#include <QImage>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

// Beyond a coat's reach, in pixels, so row spans never cut off a partly covered pixel: a
// pixel whose centre lies half a pixel beyond the edge has no coverage.
constexpr double kSpanMargin = 0.501;

quint32 premultipliedOf(const QColor &color)
{
    return qPremultiply(color.rgba());
}

// Pixel columns whose centres may lie in [from, to].
struct Columns
{
    int first = 0;
    int last = -1;
};

// `value` as an int within [low, high]; shapes may lie far beyond the image.
int clampedInt(double value, int low, int high)
{
    if (!(value > low)) {
        return low;
    }
    return value < high ? int(value) : high;
}

// Rounds as floor(from - 0.5) and ceil(to - 0.5) would, within the clip and a column either
// side of it (clips never start left of the image): the values are clamped first, so that
// truncating a value known to be positive floors it.
inline Columns columnsAround(double from, double to, const QRect &clip)
{
    const double low = clip.left() - 1;
    const double high = clip.right() + 1;
    const double left = from - 0.5 > low ? std::min(from - 0.5, high) : low;
    const double right = to - 0.5 > low ? std::min(to - 0.5, high) : low;
    const int first = int(left + 1) - 1;
    const int last = int(high + 1) - int(high + 1 - right);
    return Columns{ std::max(first, clip.left()), std::min(last, clip.right()) };
}

bool isFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// A width or radius that can be drawn.
bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

// A segment with round caps (distance to the segment) or square caps (the larger of the
// distance beyond the ends and the distance across, so corners stay square). Positions are
// measured from an origin on the segment near the clip, with the ends at `start` and `end`
// along it, so single precision stays exact where pixels are drawn however far the ends lie.
struct SegmentShape
{
    static constexpr bool kHasAcrossRows = true;
    double ox, oy, ux, uy, start, end, reach;
    bool squareCaps;
    // Reciprocals of the direction's parts (zero where a part is too small to divide by), so
    // each row's span takes products, not quotients.
    double perUx = 0;
    double perUy = 0;

    // Each row's span as lines in the row's height: across the line within `acrossHalf` of
    // `acrossSlope * y`, along it between `alongLow` and `alongHigh` moved by `alongSlope * y`.
    double acrossSlope = 0;
    double acrossHalf = 0;
    double alongSlope = 0;
    double alongLow = 0;
    double alongHigh = 0;

    SegmentShape(double ox, double oy, double ux, double uy, double start, double end, double reach,
        bool squareCaps)
        : ox(ox)
        , oy(oy)
        , ux(ux)
        , uy(uy)
        , start(start)
        , end(end)
        , reach(reach)
        , squareCaps(squareCaps)
        , perUx(std::abs(ux) > 1e-9 ? 1 / ux : 0)
        , perUy(std::abs(uy) > 1e-9 ? 1 / uy : 0)
    {
        acrossSlope = ux * perUy;
        acrossHalf = reach * std::abs(perUy);
        alongSlope = -uy * perUx;
        alongLow = (start - reach) * perUx;
        alongHigh = (end + reach) * perUx;
        if (alongLow > alongHigh) {
            std::swap(alongLow, alongHigh);
        }
    }

    bool span(double py, double &from, double &to) const
    {
        // Across the line: |x * uy - y * ux| <= reach; along it: start - reach <= x * ux +
        // y * uy <= end + reach. A direction too close to an axis bounds only one way.
        const double y = py - oy;
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
        if (perUy != 0) {
            low = y * acrossSlope - acrossHalf;
            high = y * acrossSlope + acrossHalf;
        } else if (std::abs(y * ux) > reach) {
            return false;
        }
        if (perUx != 0) {
            low = std::max(low, alongLow + y * alongSlope);
            high = std::min(high, alongHigh + y * alongSlope);
        } else if (y * uy < start - reach || y * uy > end + reach) {
            return false;
        }
        if (!(low <= high)) {
            return false;
        }
        from = ox + low;
        to = ox + high;
        return true;
    }

    // Along the line the position changes steadily across the row, so when both ends of the
    // row lie between the segment's ends, every pixel does, and its distance is its distance
    // across the line, whatever the caps: |across + i * uy| for the row's pixel i.
    bool acrossRow(int x0, int count, double py, float &across) const
    {
        const float fx = float(ux);
        const float fy = float(uy);
        const float y = float(py - oy);
        const float first = float(x0 + 0.5 - ox);
        const float alongFirst = first * fx + y * fy;
        const float alongLast = (first + float(count - 1)) * fx + y * fy;
        const float low = float(start);
        const float high = float(end);
        if ((alongFirst >= low) & (alongFirst <= high) & (alongLast >= low) & (alongLast <= high)) {
            across = first * fy - y * fx;
            return true;
        }
        return false;
    }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        const float fx = float(ux);
        const float fy = float(uy);
        const float y = float(py - oy);
        const float first = float(x0 + 0.5 - ox);
        const float low = float(start);
        const float high = float(end);
        // Rows wholly between the ends go to the compositor as across rows (`acrossRow`).
        if (squareCaps) {
            for (int i = 0; i < count; ++i) {
                const float x = first + float(i);
                const float along = x * fx + y * fy;
                const float beyond = std::max(low - along, along - high);
                out[i] = std::max(beyond, std::abs(y * fx - x * fy));
            }
            return {};
        }
        int i = 0;
#if defined(__SSE2__)
        const __m128 vx = _mm_set1_ps(fx);
        const __m128 vy = _mm_set1_ps(fy);
        const __m128 rowY = _mm_set1_ps(y);
        const __m128 alongY = _mm_set1_ps(y * fy);
        const __m128 vLow = _mm_set1_ps(low);
        const __m128 vHigh = _mm_set1_ps(high);
        __m128 x = _mm_add_ps(_mm_set1_ps(first), _mm_set_ps(3, 2, 1, 0));
        for (; i + 4 <= count; i += 4) {
            const __m128 t =
                _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(x, vx), alongY), vLow), vHigh);
            const __m128 dx = _mm_sub_ps(x, _mm_mul_ps(t, vx));
            const __m128 dy = _mm_sub_ps(rowY, _mm_mul_ps(t, vy));
            _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
            x = _mm_add_ps(x, _mm_set1_ps(4));
        }
#endif
        for (; i < count; ++i) {
            const float x = first + float(i);
            const float t = std::min(std::max(x * fx + y * fy, low), high);
            const float dx = x - t * fx;
            const float dy = y - t * fy;
            out[i] = std::sqrt(dx * dx + dy * dy);
        }
        return {};
    }
};

// A segment's shape measured from the point on it nearest the clip's centre.
SegmentShape segmentShapeNear(
    QPointF a, QPointF b, double reach, bool squareCaps, const QRect &clip)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 1;
    const double uy = length > 0 ? dy / length : 0;
    const QPointF clipCenter = QRectF(clip).center();
    const double nearest =
        std::clamp((clipCenter.x() - a.x()) * ux + (clipCenter.y() - a.y()) * uy, 0.0, length);
    return SegmentShape{ a.x() + nearest * ux, a.y() + nearest * uy, ux, uy, -nearest,
        length - nearest, reach, squareCaps };
}

// Segments that touch or overlap as one shape: each pixel's distance is its distance to the
// nearest of them. A row spans from the first to the last column any of them may cover; the
// columns between them lie beyond every coat.
struct SegmentUnionShape
{
    static constexpr bool kHasAcrossRows = false;
    std::span<const SegmentShape> members;
    float *memberDistances; // room for a row

    bool span(double py, double &from, double &to) const
    {
        bool any = false;
        for (const SegmentShape &member : members) {
            double low = 0;
            double high = 0;
            if (member.span(py, low, high)) {
                from = any ? std::min(from, low) : low;
                to = any ? std::max(to, high) : high;
                any = true;
            }
        }
        return any;
    }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        std::fill(out, out + count, kBeyondAnyCoat);
        for (const SegmentShape &member : members) {
            double low = 0;
            double high = 0;
            if (!member.span(py, low, high)) {
                continue;
            }
            // The member's columns as `columnsAround` finds them, within this row's.
            const int first = clampedInt(std::floor(low - 0.5), x0, x0 + count) - x0;
            const int last = clampedInt(std::ceil(high - 0.5), x0 - 1, x0 + count - 1) - x0;
            if (last < first) {
                continue;
            }
            member.distances(memberDistances, x0 + first, last - first + 1, py);
            for (int i = first; i <= last; ++i) {
                out[i] = std::min(out[i], memberDistances[i - first]);
            }
        }
        return {};
    }
};

// Distance from the circle of `radius`: negative inside.
struct CircleShape
{
    static constexpr bool kHasAcrossRows = false;
    double cx, cy, radius, reach;

    bool span(double py, double &from, double &to) const
    {
        const double outer = radius + reach;
        const double dy = py - cy;
        if (std::abs(dy) > outer) {
            return false;
        }
        const double half = std::sqrt(outer * outer - dy * dy);
        from = cx - half;
        to = cx + half;
        return true;
    }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        const float dy = float(py - cy);
        const float first = float(x0 + 0.5 - cx);
        const float r = float(radius);
        for (int i = 0; i < count; ++i) {
            const float dx = first + float(i);
            out[i] = std::sqrt(dx * dx + dy * dy) - r;
        }
        return {};
    }
};

// Distance from an arc of a circle with round ends: where the pixel centre lies within the
// arc's angles, its signed distance from the circle, else its distance from the nearer end.
// The arc runs counter-clockwise on the screen from the direction (startX, startY) to
// (endX, endY), both measured with y up; `wide` when it sweeps more than half the circle.
struct ArcShape
{
    static constexpr bool kHasAcrossRows = false;
    CircleShape circle;
    float startX, startY, endX, endY;
    bool wide;

    bool span(double py, double &from, double &to) const { return circle.span(py, from, to); }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        const float dy = float(circle.cy - py); // y up
        const float first = float(x0 + 0.5 - circle.cx);
        const float r = float(circle.radius);
        for (int i = 0; i < count; ++i) {
            const float dx = first + float(i);
            // Counter-clockwise of the start and clockwise of the end; past half a circle,
            // outside the stretch from the end round to the start.
            const float fromStart = startX * dy - startY * dx;
            const float toEnd = dx * endY - dy * endX;
            const bool within = wide ? !(fromStart < 0 && toEnd < 0) : fromStart >= 0 && toEnd >= 0;
            if (within) {
                out[i] = std::sqrt(dx * dx + dy * dy) - r;
                continue;
            }
            const float sx = dx - r * startX;
            const float sy = dy - r * startY;
            const float ex = dx - r * endX;
            const float ey = dy - r * endY;
            out[i] = std::sqrt(std::min(sx * sx + sy * sy, ex * ex + ey * ey));
        }
        return {};
    }
};

// Signed distance of a box with rounded corners.
struct RoundedBoxShape
{
    static constexpr bool kHasAcrossRows = false;
    double cx, cy, halfWidth, halfHeight, radius, reach;

    bool span(double py, double &from, double &to) const
    {
        if (std::abs(py - cy) > halfHeight + reach) {
            return false;
        }
        from = cx - halfWidth - reach;
        to = cx + halfWidth + reach;
        return true;
    }

    // Half the width of the row's part that lies at least `reach` inside: the box shrunk by
    // the reach, whose corners keep what is left of the radius. Negative when none does.
    double solidHalfWidth(double py) const
    {
        const double innerHalfWidth = halfWidth - reach;
        const double innerHalfHeight = halfHeight - reach;
        const double innerRadius = std::max(radius - reach, 0.0);
        const double dy = std::abs(py - cy);
        if (dy > innerHalfHeight || innerHalfWidth < 0) {
            return -1;
        }
        const double intoCorner = dy - (innerHalfHeight - innerRadius);
        if (intoCorner <= 0) {
            return innerHalfWidth;
        }
        return innerHalfWidth - innerRadius
            + std::sqrt(std::max(innerRadius * innerRadius - intoCorner * intoCorner, 0.0));
    }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        // Between the corners a row's distance does not change along it (the distance to the
        // nearer of the top and bottom sides, or to the box's middle where the sides are
        // nearer still); only the columns near the left and right sides need their own.
        // Deeper inside than the reach of the border every pixel is covered alike too, and
        // that part of the row is wider where the row crosses the straight sides.
        const double qy = std::abs(py - cy) - (halfHeight - radius);
        double half = halfWidth - radius + std::min(qy, 0.0);
        double constantDistance = qy - radius;
        const double solid = solidHalfWidth(py);
        if (solid > half) {
            half = solid;
            constantDistance = -reach;
        }
        ConstantRun middle;
        middle.first = clampedInt(std::ceil(cx - half - 0.5 - x0), 0, count);
        middle.last = clampedInt(std::floor(cx + half - 0.5 - x0), middle.first - 1, count - 1);
        middle.distance = float(constantDistance);
        const float r = float(radius);
        const float fqy = float(qy);
        const float outsideY = std::max(fqy, 0.0f);
        const float first = float(x0 + 0.5 - cx);
        const float inner = float(halfWidth - radius);
        const auto exact = [&](int from, int to) {
            int i = from;
#if defined(__SSE2__)
            const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 vInner = _mm_set1_ps(inner);
            const __m128 vqy = _mm_set1_ps(fqy);
            const __m128 outsideY2 = _mm_set1_ps(outsideY * outsideY);
            const __m128 vr = _mm_set1_ps(r);
            for (; i + 4 <= to; i += 4) {
                const __m128 x = _mm_add_ps(_mm_set1_ps(first + float(i)), _mm_set_ps(3, 2, 1, 0));
                const __m128 qx = _mm_sub_ps(_mm_and_ps(x, absMask), vInner);
                const __m128 outsideX = _mm_max_ps(qx, _mm_setzero_ps());
                const __m128 outside =
                    _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(outsideX, outsideX), outsideY2));
                const __m128 inside = _mm_min_ps(_mm_max_ps(qx, vqy), _mm_setzero_ps());
                _mm_storeu_ps(out + i, _mm_sub_ps(_mm_add_ps(outside, inside), vr));
            }
#endif
            for (; i < to; ++i) {
                const float qx = std::abs(first + float(i)) - inner;
                const float outsideX = std::max(qx, 0.0f);
                out[i] = std::sqrt(outsideX * outsideX + outsideY * outsideY)
                    + std::min(std::max(qx, fqy), 0.0f) - r;
            }
        };
        exact(0, middle.first);
        exact(middle.last + 1, count);
        return middle;
    }
};

// The larger of the signed distances to the polygon's edge lines: the polygon's distance
// inside and near its edges, enough for antialiasing.
struct ConvexPolygonShape
{
    static constexpr bool kHasAcrossRows = false;
    struct Edge
    {
        float nx, ny, offset; // offset from the origin, which lies in the clip
        double perNx; // 1 / nx, or zero where the edge runs along the row
    };
    double ox = 0;
    double oy = 0;
    QVarLengthArray<Edge, 16> edges;
    double left, right, top, bottom;

    // Where the row crosses the polygon grown by the span margin: within every edge's
    // half-plane moved out by the margin.
    bool span(double py, double &from, double &to) const
    {
        if (py < top || py > bottom) {
            return false;
        }
        from = left;
        to = right;
        for (const Edge &edge : edges) {
            const double room = kSpanMargin + edge.offset - double(edge.ny) * (py - oy);
            if (edge.perNx > 0) {
                to = std::min(to, ox + room * edge.perNx);
            } else if (edge.perNx < 0) {
                from = std::max(from, ox + room * edge.perNx);
            } else if (room < 0) {
                return false;
            }
        }
        return from <= to;
    }

    ConstantRun distances(float *out, int x0, int count, double py) const
    {
        const float y = float(py - oy);
        const float first = float(x0 + 0.5 - ox);
        // Each edge's distance along the row starts at `base` and grows by `nx` a pixel.
        QVarLengthArray<float, 16> bases;
        for (const Edge &edge : edges) {
            bases.push_back(edge.nx * first + edge.ny * y - edge.offset);
        }
        int i = 0;
#if defined(__SSE2__)
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
        for (; i + 4 <= count; i += 4) {
            const __m128 column = _mm_add_ps(_mm_set1_ps(float(i)), lanes);
            __m128 distance = _mm_set1_ps(-std::numeric_limits<float>::infinity());
            for (qsizetype e = 0; e < edges.size(); ++e) {
                distance = _mm_max_ps(distance,
                    _mm_add_ps(
                        _mm_mul_ps(_mm_set1_ps(edges[e].nx), column), _mm_set1_ps(bases[e])));
            }
            _mm_storeu_ps(out + i, distance);
        }
#endif
        for (; i < count; ++i) {
            float distance = -std::numeric_limits<float>::infinity();
            for (qsizetype e = 0; e < edges.size(); ++e) {
                distance = std::max(distance, edges[e].nx * float(i) + bases[e]);
            }
            out[i] = distance;
        }
        return {};
    }
};

RasterCoat strokeCoat(const QColor &color, double width)
{
    return RasterCoat{ premultipliedOf(color), float(width / 2 + 0.5), float(std::min(width, 1.0)),
        false };
}

RasterCoat fillCoat(const QColor &color)
{
    return RasterCoat{ premultipliedOf(color), 0.5f, 1.0f, false };
}

// The coats of a stroke that can be drawn, in order, and the widest of them; how many.
size_t segmentLayers(std::span<const CoverageRaster::SegmentCoat> coats,
    std::array<RasterCoat, kMaxRasterCoats> &layers, double &widest)
{
    size_t used = 0;
    for (const CoverageRaster::SegmentCoat &coat : coats) {
        if (used == kMaxRasterCoats || coat.color->alpha() == 0 || !isPositive(coat.width)) {
            continue;
        }
        layers[used++] = strokeCoat(*coat.color, coat.width);
        widest = std::max(widest, coat.width);
    }
    return used;
}

} // namespace

bool CoverageRaster::supports(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
        || image.format() == QImage::Format_RGB32;
}

CoverageRaster::CoverageRaster(QImage &image, const QRect &clip)
    : m_image(image)
    , m_clip(clip & image.rect())
    , m_distances(size_t(std::max(image.width(), 1)) + 8)
{
}

CoverageRaster::~CoverageRaster() = default;

const CoatBlendTable &CoverageRaster::blendTableFor(std::span<const RasterCoat> coats)
{
    for (const std::unique_ptr<CoatBlendTable> &table : m_tables) {
        if (table->isFor(coats)) {
            return *table;
        }
    }
    // A document draws with a handful of styles (colours, layers' opacities, widths); past
    // that, the oldest table makes room.
    constexpr size_t kMostTables = 64;
    auto table = std::make_unique<CoatBlendTable>(coats);
    if (m_tables.size() == kMostTables) {
        m_tables.erase(m_tables.begin());
    }
    m_tables.push_back(std::move(table));
    return *m_tables.back();
}

void CoverageRaster::setClip(const QRect &clip)
{
    m_clip = clip & m_image.rect();
}

template <typename Shape>
void CoverageRaster::paintRows(
    const Shape &shape, double above, double below, std::span<const RasterCoat> coats)
{
    if (coats.empty() || m_clip.isEmpty()) {
        return;
    }
    const CoatBlendTable &table = blendTableFor(coats);
    // Rows whose centres may lie between `above` and `below`.
    const int top = clampedInt(std::floor(above - 0.5), m_clip.top(), m_clip.bottom() + 1);
    const int bottom = clampedInt(std::ceil(below - 0.5), m_clip.top() - 1, m_clip.bottom());
    uchar *bits = top <= bottom ? m_image.bits() : nullptr;
    const qsizetype stride = m_image.bytesPerLine();
    // Rows whose distances change steadily along them are gathered and blended together,
    // their distances worked out as they are blended.
    constexpr size_t kBatch = 64;
    std::array<AcrossRow, kBatch> batch;
    size_t batched = 0;
    const auto flush = [&] {
        if constexpr (Shape::kHasAcrossRows) {
            compositeAcrossRows(reinterpret_cast<quint32 *>(bits), stride / 4,
                std::span(batch.data(), batched), float(shape.uy), table);
        }
        batched = 0;
    };
    for (int y = top; y <= bottom; ++y) {
        const double py = y + 0.5;
        double from = 0;
        double to = 0;
        if (!shape.span(py, from, to)) {
            continue;
        }
        const Columns columns = columnsAround(from, to, m_clip);
        const int first = std::max(columns.first, m_clip.left());
        const int last = std::min(columns.last, m_clip.right());
        if (last < first) {
            continue;
        }
        const int count = last - first + 1;
        if constexpr (Shape::kHasAcrossRows) {
            if (float across = 0; shape.acrossRow(first, count, py, across)) {
                batch[batched++] = AcrossRow{ y, first, count, across };
                if (batched == kBatch) {
                    flush();
                }
                continue;
            }
        }
        const ConstantRun run = shape.distances(m_distances.data(), first, count, py);
        float *distances = m_distances.data();
        if (run.first <= run.last) {
            std::fill(distances + run.first, distances + run.last + 1, run.distance);
        }
        // Pixels up to the next multiple of eight, where the row goes on that far, are blended
        // at a distance no coat reaches, which leaves them as they are; whole groups of eight
        // take the fastest way.
        const int padded = std::min((count + 7) / 8 * 8, m_image.width() - first);
        std::fill(distances + count, distances + padded, kBeyondAnyCoat);
        auto *row = reinterpret_cast<quint32 *>(bits + y * stride) + first;
        compositeRow(row, distances, padded, run, table);
    }
    if (batched > 0) {
        flush();
    }
}

void CoverageRaster::strokeSegment(
    QPointF a, QPointF b, std::span<const SegmentCoat> coats, bool squareCaps)
{
    if (!isFinite(a) || !isFinite(b)) {
        return;
    }
    std::array<RasterCoat, kMaxRasterCoats> layers;
    double widest = 0;
    const size_t used = segmentLayers(coats, layers, widest);
    if (used == 0) {
        return;
    }
    const double reach = widest / 2 + kSpanMargin;
    paintRows(segmentShapeNear(a, b, reach, squareCaps, m_clip), std::min(a.y(), b.y()) - reach,
        std::max(a.y(), b.y()) + reach, std::span(layers.data(), used));
}

void CoverageRaster::strokeSegments(
    std::span<const Segment> segments, std::span<const SegmentCoat> coats, bool squareCaps)
{
    std::array<RasterCoat, kMaxRasterCoats> layers;
    double widest = 0;
    const size_t used = segmentLayers(coats, layers, widest);
    if (used == 0) {
        return;
    }
    const double reach = widest / 2 + kSpanMargin;
    // Segments whose reach overlaps are gathered into groups, each drawn as one shape; the
    // groups lie apart, so each pixel is blended by one group at most. A group of one is a
    // plain segment.
    struct Box
    {
        QRectF bounds;
        size_t segment;
    };
    std::vector<Box> boxes;
    boxes.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments[i];
        if (isFinite(segment.a) && isFinite(segment.b)) {
            boxes.push_back(
                { QRectF(segment.a, segment.b).normalized().adjusted(-reach, -reach, reach, reach),
                    i });
        }
    }
    std::sort(boxes.begin(), boxes.end(),
        [](const Box &p, const Box &q) { return p.bounds.left() < q.bounds.left(); });
    std::vector<size_t> group(boxes.size());
    const auto root = [&](size_t i) {
        while (group[i] != i) {
            i = group[i] = group[group[i]];
        }
        return i;
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        group[i] = i;
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1;
             j < boxes.size() && boxes[j].bounds.left() <= boxes[i].bounds.right(); ++j) {
            if (boxes[j].bounds.top() <= boxes[i].bounds.bottom()
                && boxes[i].bounds.top() <= boxes[j].bounds.bottom()) {
                group[root(j)] = root(i);
            }
        }
    }
    std::vector<std::vector<size_t>> members(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        members[root(i)].push_back(i);
    }
    const std::span layerSpan(layers.data(), used);
    std::vector<SegmentShape> shapes;
    for (const std::vector<size_t> &inGroup : members) {
        if (inGroup.empty()) {
            continue;
        }
        shapes.clear();
        double top = std::numeric_limits<double>::infinity();
        double bottom = -top;
        for (const size_t i : inGroup) {
            const Segment &segment = segments[boxes[i].segment];
            shapes.push_back(segmentShapeNear(segment.a, segment.b, reach, squareCaps, m_clip));
            top = std::min(top, boxes[i].bounds.top());
            bottom = std::max(bottom, boxes[i].bounds.bottom());
        }
        if (shapes.size() == 1) {
            paintRows(shapes.front(), top, bottom, layerSpan);
            continue;
        }
        m_memberDistances.resize(m_distances.size());
        paintRows(SegmentUnionShape{ shapes, m_memberDistances.data() }, top, bottom, layerSpan);
    }
}

void CoverageRaster::fillCircle(QPointF center, double radius, const QColor &color)
{
    if (color.alpha() == 0 || !isFinite(center) || !isPositive(radius)) {
        return;
    }
    const RasterCoat coat = fillCoat(color);
    const CircleShape shape{ center.x(), center.y(), radius, kSpanMargin };
    paintRows(shape, center.y() - radius - kSpanMargin, center.y() + radius + kSpanMargin,
        std::span(&coat, 1));
}

void CoverageRaster::strokeCircle(QPointF center, double radius, double width, const QColor &color)
{
    if (color.alpha() == 0 || !isFinite(center) || !std::isfinite(radius) || !isPositive(width)) {
        return;
    }
    RasterCoat coat = strokeCoat(color, width);
    coat.ring = true;
    const double reach = width / 2 + kSpanMargin;
    const CircleShape shape{ center.x(), center.y(), radius, reach };
    paintRows(shape, center.y() - radius - reach, center.y() + radius + reach, std::span(&coat, 1));
}

void CoverageRaster::strokeArc(QPointF center, double radius, double startDegrees,
    double sweepDegrees, double width, const QColor &color)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)
        || std::abs(sweepDegrees) >= 360) {
        strokeCircle(center, radius, width, color);
        return;
    }
    if (color.alpha() == 0 || !isFinite(center) || !std::isfinite(radius) || !isPositive(width)
        || radius < 0) {
        return;
    }
    // Counter-clockwise from the start, whichever way the sweep was given.
    constexpr double radiansPerDegree = std::numbers::pi / 180;
    const double start =
        (sweepDegrees < 0 ? startDegrees + sweepDegrees : startDegrees) * radiansPerDegree;
    const double end = start + std::abs(sweepDegrees) * radiansPerDegree;
    RasterCoat coat = strokeCoat(color, width);
    coat.ring = true;
    const double reach = width / 2 + kSpanMargin;
    const ArcShape shape{ CircleShape{ center.x(), center.y(), radius, reach },
        float(std::cos(start)), float(std::sin(start)), float(std::cos(end)), float(std::sin(end)),
        std::abs(sweepDegrees) > 180 };
    paintRows(shape, center.y() - radius - reach, center.y() + radius + reach, std::span(&coat, 1));
}

void CoverageRaster::fillConvexPolygon(std::span<const QPointF> corners, const QColor &color)
{
    if (color.alpha() == 0 || corners.size() < 3
        || !std::all_of(corners.begin(), corners.end(), isFinite)) {
        return;
    }
    double twiceArea = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPointF &p = corners[i];
        const QPointF &q = corners[(i + 1) % corners.size()];
        twiceArea += p.x() * q.y() - q.x() * p.y();
    }
    if (!(std::abs(twiceArea) > 1e-9)) {
        return;
    }
    // Outward normals: to the left of each edge when the corners turn clockwise on screen.
    const double turn = twiceArea > 0 ? 1 : -1;
    ConvexPolygonShape shape;
    const QPointF clipCenter = QRectF(m_clip).center();
    shape.ox = clipCenter.x();
    shape.oy = clipCenter.y();
    shape.left = shape.right = corners.front().x();
    shape.top = shape.bottom = corners.front().y();
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPointF &p = corners[i];
        const QPointF &q = corners[(i + 1) % corners.size()];
        const double length = std::hypot(q.x() - p.x(), q.y() - p.y());
        shape.left = std::min(shape.left, p.x());
        shape.right = std::max(shape.right, p.x());
        shape.top = std::min(shape.top, p.y());
        shape.bottom = std::max(shape.bottom, p.y());
        if (!(length > 0)) {
            continue;
        }
        const double nx = turn * (q.y() - p.y()) / length;
        const double ny = -turn * (q.x() - p.x()) / length;
        const float edgeNx = float(nx);
        shape.edges.push_back(
            { edgeNx, float(ny), float(nx * (p.x() - shape.ox) + ny * (p.y() - shape.oy)),
                std::abs(edgeNx) > 1e-6f ? 1 / double(edgeNx) : 0.0 });
    }
    shape.left -= kSpanMargin;
    shape.right += kSpanMargin;
    shape.top -= kSpanMargin;
    shape.bottom += kSpanMargin;
    const RasterCoat coat = fillCoat(color);
    paintRows(shape, shape.top, shape.bottom, std::span(&coat, 1));
}

void CoverageRaster::drawRoundedRect(
    const QRectF &rect, double radius, const QColor &fill, const QColor &border, double borderWidth)
{
    const QRectF box = rect.normalized();
    if (box.isEmpty() || !isFinite(box.topLeft()) || !isFinite(box.bottomRight())
        || !std::isfinite(radius)) {
        return;
    }
    std::array<RasterCoat, 2> coats;
    size_t used = 0;
    if (fill.alpha() > 0) {
        coats[used++] = fillCoat(fill);
    }
    const bool bordered = border.alpha() > 0 && isPositive(borderWidth);
    if (bordered) {
        coats[used] = strokeCoat(border, borderWidth);
        coats[used++].ring = true;
    }
    if (used == 0) {
        return;
    }
    const double halfWidth = box.width() / 2;
    const double halfHeight = box.height() / 2;
    const double reach = (bordered ? borderWidth / 2 : 0) + kSpanMargin;
    const RoundedBoxShape shape{ box.center().x(), box.center().y(), halfWidth, halfHeight,
        std::clamp(radius, 0.0, std::min(halfWidth, halfHeight)), reach };
    paintRows(shape, box.top() - reach, box.bottom() + reach, std::span(coats.data(), used));
}

} // namespace korvane
