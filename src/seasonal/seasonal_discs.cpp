#include "seasonal/seasonal_discs.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

// Places within a device pixel, along each axis.
constexpr int steps = 32;

// Each channel of a premultiplied pixel times `alpha` over 255, rounded as the raster engine
// rounds it (its BYTE_MUL), two channels at a time.
inline QRgb pixelTimes(QRgb pixel, uint alpha)
{
    uint t = (pixel & 0xff00ff) * alpha;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint u = ((pixel >> 8) & 0xff00ff) * alpha;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
}

// `source` over `target`, as the raster engine blends a premultiplied pixel over.
inline QRgb over(QRgb source, QRgb target)
{
    if (source >= 0xff000000) {
        return source;
    }
    return source == 0 ? target : source + pixelTimes(target, qAlpha(~source));
}

// `fill` at each of the `n` coverages from `cover` (0 to 255) over the `n` pixels from `line`:
// `over(pixelTimes(fill, c), pixel)` for each, its shortcuts for a coverage of 0 or 255 giving
// the same pixels as the whole sum.
inline void blendCovered(QRgb *line, const uchar *cover, int n, QRgb fill)
{
    int i = 0;
#if defined(__SSE2__)
    // Two pixels at a time, a channel in each 16 bits: each channel times a byte over 255, as
    // the raster engine's BYTE_MUL, fits in 16 bits before its last shift.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(fill)), zero);
    const auto times = [&](__m128i channels, __m128i alphas) {
        const __m128i t = _mm_mullo_epi16(channels, alphas);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    const auto blend = [&](__m128i pixels, __m128i covers) {
        const __m128i source = times(colour, covers);
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
        const __m128i target = times(_mm_unpacklo_epi8(pixels, zero), _mm_xor_si128(alpha, full));
        return _mm_packus_epi16(_mm_add_epi16(source, target), zero);
    };
    for (; i + 2 <= n; i += 2) {
        const short a = cover[i];
        const short b = cover[i + 1];
        const __m128i covers = _mm_set_epi16(b, b, b, b, a, a, a, a);
        const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + i));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(line + i), blend(pixels, covers));
    }
#endif
    for (; i < n; ++i) {
        const uint c = cover[i];
        if (c != 0) {
            line[i] = over(c == 255 ? fill : pixelTimes(fill, c), line[i]);
        }
    }
}

// The coverage of a disc of one radius on one device scale, for each place of its centre
// within a device pixel, made when first needed.
class DiscCoverage
{
public:
    DiscCoverage(double radius, double scale)
        : radius(radius)
        , scale(scale)
        , reach(int(std::ceil(radius * scale)) + 1)
    {
    }

    // The coverage of each pixel of the square, row by row, and where on each row it is not 0.
    struct Mask
    {
        const uchar *cover;
        // The first and last column covered on each row, two bytes a row (none where first >
        // last); a side is at most 131 pixels.
        const uchar *rows;
    };

    // For a centre (fx, fy) / 32 of a pixel right of and below the top left of the pixel
    // `reach` from the left and the top.
    Mask at(int fx, int fy)
    {
        // The masks of one row of places lie together, each its rows' ends and then its
        // coverage: a frame's hundreds of discs read a few bytes of each, and masks apart in
        // memory cost a cache miss each.
        const int side = this->side();
        const size_t bytes = size_t(side) * (2 + size_t(side));
        std::vector<uchar> &block = m_blocks[size_t(fy)];
        if (block.empty()) {
            block.resize(bytes * steps);
            for (int x = 0; x < steps; ++x) {
                block[bytes * size_t(x)] = unmade;
            }
        }
        uchar *kept = block.data() + bytes * size_t(fx);
        if (kept[0] == unmade) {
            makeRow(fy);
        }
        const uchar *rows = kept;
        const uchar *cover = kept + 2 * size_t(side);
        return { cover, rows };
    }

    // Makes the masks of a row of places together, on one image and one painter: a painter
    // begun for each mask cost more than its disc.
    void makeRow(int fy)
    {
        const int side = this->side();
        const size_t bytes = size_t(side) * (2 + size_t(side));
        uchar *block = m_blocks[size_t(fy)].data();
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const QRectF whole(0, 0, side / scale, side / scale);
        for (int fx = 0; fx < steps; ++fx) {
            if (block[bytes * size_t(fx)] != unmade) {
                continue;
            }
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(whole, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            fillDisc(painter,
                QPointF((reach + double(fx) / steps) / scale, (reach + double(fy) / steps) / scale),
                radius, Qt::white);
            uchar *rows = block + bytes * size_t(fx);
            uchar *cover = rows + 2 * size_t(side);
            for (int y = 0; y < side; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                uchar *row = rows + 2 * y;
                row[0] = uchar(side - 1);
                row[1] = 0;
                for (int x = 0; x < side; ++x) {
                    const int c = qAlpha(line[x]);
                    cover[size_t(y * side + x)] = uchar(c);
                    if (c != 0) {
                        row[0] = uchar(std::min(int(row[0]), x));
                        row[1] = uchar(std::max(int(row[1]), x));
                    }
                }
            }
        }
    }

    // Where the mask at (fx, fy) lies or will lie, where its row of places has its memory, else
    // null: without asking whether it was made, which would wait for memory that the caller
    // only means to ask for.
    const uchar *place(int fx, int fy) const
    {
        if (m_blocks[size_t(fy)].empty()) {
            return nullptr;
        }
        const int side = this->side();
        return m_blocks[size_t(fy)].data() + size_t(side) * (2 + size_t(side)) * size_t(fx);
    }

    int side() const { return 2 * reach + 1; }

    const double radius;
    const double scale;
    const int reach;

private:
    // The first byte of a mask not made yet, where a made one has the first column its first
    // row covers (a side is at most 131 pixels).
    static constexpr uchar unmade = 0xff;
    std::array<std::vector<uchar>, steps> m_blocks; // by row of places
};

DiscCoverage &coverageOf(double radius, double scale)
{
    // Per thread, as painters may run on any thread; the snow has a few dozen radii. Their
    // radii and scales lie together, apart from the coverage: a frame alternates between a
    // flake's shadow and the flake, and looking through coverages apart in memory cost a cache
    // miss each.
    struct Entry
    {
        double radius;
        double scale;
        std::unique_ptr<DiscCoverage> coverage;
    };
    thread_local std::vector<Entry> kept;
    for (const Entry &entry : kept) {
        if (entry.radius == radius && entry.scale == scale) {
            return *entry.coverage;
        }
    }
    kept.push_back({ radius, scale, std::make_unique<DiscCoverage>(radius, scale) });
    return *kept.back().coverage;
}

// Asks for the lines of `bytes` from `from` to be brought into the cache: the memory a disc
// reads lies scattered (its mask, a row of the window for each of its rows), and fetched
// together it costs about one wait instead of one for each line.
inline void prefetch(const void *from, size_t bytes)
{
    const auto *p = static_cast<const char *>(from);
    for (size_t offset = 0; offset < bytes; offset += 64) {
        __builtin_prefetch(p + offset);
    }
    __builtin_prefetch(p + bytes - 1);
}

bool isWhole(double value)
{
    return value == std::floor(value);
}

// `v` rounded to a whole number, halves away from zero, as std::round rounds it: without its
// call into the maths library, which the baseline x86-64 takes for each corner of an outline.
inline double roundHalfAway(double v)
{
    if (v >= 1 && v < 0x1p51) {
        // Exact here, and without a branch on the rest: the sum loses no bit below one half.
        return double(static_cast<std::int64_t>(v + 0.5));
    }
    if (!(std::abs(v) < 0x1p52)) {
        return v; // whole already, or not finite
    }
    const double whole = double(static_cast<std::int64_t>(v));
    const double rest = v - whole; // exact
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// The cells an outline covers, kept from one outline to the next (per thread, as painters may
// run on any thread): all zero between outlines, each filled outline clearing the cells it
// touched, instead of clearing its whole box, most of which a crystal leaves empty.
struct OutlineCells
{
    std::vector<float> areas; // row by row
    // The first and the last cell touched on each row, none where first > last.
    std::vector<std::pair<int, int>> touched;
    std::vector<uchar> covers; // of a row's pixels
};

OutlineCells &outlineCells()
{
    thread_local OutlineCells cells;
    return cells;
}

// Adds the line from `from` to `to` (in cells of the area, y downwards, neither left of nor
// above the area's top left) to the cover of the cells it crosses: on each row, the signed
// area between the line and the row's right end, spread over the cells the line crosses, so
// that the sum of a row's cells up to a pixel is the share of that pixel the outline covers
// (signed by its winding).
void addLine(OutlineCells &cells, int stride, int height, QPointF from, QPointF to)
{
    if (from.y() == to.y()) {
        return;
    }
    const double direction = from.y() < to.y() ? 1 : -1;
    if (direction < 0) {
        std::swap(from, to);
    }
    const double dxdy = (to.x() - from.x()) / (to.y() - from.y());
    // The coordinates are not negative: their whole parts are their floors, and a whole part
    // below a value is one less than its ceiling.
    const auto ceiling = [](double v) {
        const int whole = int(v);
        return whole + int(double(whole) < v);
    };
    const int firstRow = int(from.y());
    const int endRow = std::min(height, ceiling(to.y()));
    double x = from.x() + (std::max(from.y(), double(firstRow)) - from.y()) * dxdy;
    float *line = cells.areas.data() + qsizetype(firstRow) * stride;
    std::pair<int, int> *touched = cells.touched.data() + firstRow;
    for (int row = firstRow; row < endRow; ++row, line += stride, ++touched) {
        const double dy = std::min(double(row + 1), to.y()) - std::max(double(row), from.y());
        const double next = x + dxdy * dy;
        const double d = dy * direction;
        const double x0 = std::min(x, next);
        const double x1 = std::max(x, next);
        const int x0i = int(x0);
        const double x0floor = x0i;
        const int x1i = ceiling(x1);
        const double x1ceil = x1i;
        touched->first = std::min(touched->first, x0i);
        if (x1i <= x0i + 1) {
            const double middle = 0.5 * (x + next) - x0floor;
            line[x0i] += float(d - d * middle);
            line[x0i + 1] += float(d * middle);
            touched->second = std::max(touched->second, x0i + 1);
        } else {
            const double s = 1 / (x1 - x0);
            const double x0f = x0 - x0floor;
            const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
            const double x1f = x1 - x1ceil + 1;
            const double am = 0.5 * s * x1f * x1f;
            line[x0i] += float(d * a0);
            if (x1i == x0i + 2) {
                line[x0i + 1] += float(d * (1 - a0 - am));
            } else {
                const double a1 = s * (1.5 - x0f);
                line[x0i + 1] += float(d * (a1 - a0));
                for (int column = x0i + 2; column < x1i - 1; ++column) {
                    line[column] += float(d * s);
                }
                const double a2 = a1 + (x1i - x0i - 3) * s;
                line[x1i - 1] += float(d * (1 - a2 - am));
            }
            line[x1i] += float(d * am);
            touched->second = std::max(touched->second, x1i);
        }
        x = next;
    }
}

} // namespace

SeasonalDiscs::SeasonalDiscs(QPainter &painter)
    : m_painter(painter)
    , m_world(painter.worldTransform())
    , m_device(painter.deviceTransform())
{
    m_scale = m_device.m11();
    // Only where each disc's pixels can be put down one to one, and blend as a fill over.
    m_usable = seasonalSpritesEnabled() && m_device.type() <= QTransform::TxScale && m_scale >= 1
        && m_scale == m_device.m22() && isWhole(m_scale) && isWhole(m_device.dx())
        && isWhole(m_device.dy()) && painter.opacity() == 1
        && painter.testRenderHint(QPainter::Antialiasing)
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    // One unit to one device pixel, from the device's top left.
    m_onePixel = m_device.inverted() * m_world;
    findTarget();
}

std::optional<SeasonalPixels> seasonalPixelsOf(QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image) {
        return std::nullopt;
    }
    auto *image = static_cast<QImage *>(engine->paintDevice());
    if ((image->format() != QImage::Format_ARGB32_Premultiplied
            && image->format() != QImage::Format_RGB32)
        || !image->isDetached()) {
        return std::nullopt;
    }
    QRegion clip(image->rect());
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        clip &= system;
    }
    if (painter.hasClipping()) {
        const QTransform device = painter.deviceTransform();
        const QRegion own = painter.clipRegion();
        if (own.rectCount() > 1 || device.type() > QTransform::TxScale) {
            return std::nullopt;
        }
        const QRectF onDevice = device.mapRect(QRectF(own.boundingRect()));
        if (onDevice != QRectF(onDevice.toRect())) {
            return std::nullopt;
        }
        clip &= onDevice.toRect();
    }
    if (clip.rectCount() > 1) {
        return std::nullopt;
    }
    return SeasonalPixels{ image->bits(), image->bytesPerLine(), clip.boundingRect() };
}

// Where the painter paints on a raster image of four bytes a pixel, clipped to one rectangle,
// the discs are blended into its pixels directly, as its engine would blend them.
void SeasonalDiscs::findTarget()
{
    if (!m_usable) {
        return;
    }
    if (const std::optional<SeasonalPixels> pixels = seasonalPixelsOf(m_painter)) {
        m_target = pixels->bits;
        m_stride = pixels->stride;
        m_clip = pixels->clip;
    }
}

SeasonalDiscs::~SeasonalDiscs()
{
    release();
}

void SeasonalDiscs::release()
{
    if (m_taken) {
        m_painter.setWorldTransform(m_world);
        m_taken = false;
    }
}

namespace {

// Where a disc's centre falls on the device: the pixel `reach` right of and below the top left
// of its stamp, and its place (fx, fy) / 32 of a pixel within it.
struct DiscPlace
{
    int x;
    int y;
    int fx;
    int fy;
};

DiscPlace discPlace(QPointF onDevice)
{
    double x = std::floor(onDevice.x());
    double y = std::floor(onDevice.y());
    int fx = int(roundHalfAway((onDevice.x() - x) * steps));
    int fy = int(roundHalfAway((onDevice.y() - y) * steps));
    if (fx == steps) {
        x += 1;
        fx = 0;
    }
    if (fy == steps) {
        y += 1;
        fy = 0;
    }
    return { int(x), int(y), fx, fy };
}

} // namespace

void SeasonalDiscs::prefetchDisc(QPointF centre, double radius) const
{
    if (!m_target || !(radius > 0)) {
        return;
    }
    const QPointF onDevice = onDeviceOf(centre);
    if (!std::isfinite(onDevice.x()) || !std::isfinite(onDevice.y()) || radius * m_scale > 64) {
        return;
    }
    const DiscPlace place = discPlace(onDevice);
    const DiscCoverage &coverage = coverageOf(radius, m_scale);
    const uchar *mask = coverage.place(place.fx, place.fy);
    if (!mask) {
        return;
    }
    const int side = coverage.side();
    const QRect within =
        QRect(place.x - coverage.reach, place.y - coverage.reach, side, side) & m_clip;
    if (within.isEmpty()) {
        return;
    }
    prefetch(mask, size_t(side) * size_t(2 + side));
    for (int row = within.top(); row <= within.bottom(); ++row) {
        prefetch(
            m_target + row * m_stride + qsizetype(within.left()) * 4, size_t(within.width()) * 4);
    }
}

void SeasonalDiscs::fill(QPointF centre, double radius, const QColor &colour)
{
    if (radius <= 0 || colour.alpha() == 0) {
        return; // as fillDisc
    }
    const QPointF onDevice = m_usable ? onDeviceOf(centre) : m_device.map(centre);
    if (!m_usable || !std::isfinite(onDevice.x()) || !std::isfinite(onDevice.y())
        || radius * m_scale > 64) {
        release();
        fillDisc(m_painter, centre, radius, colour);
        return;
    }
    const DiscPlace place = discPlace(onDevice);
    const int fx = place.fx;
    const int fy = place.fy;
    const double x = place.x;
    const double y = place.y;
    DiscCoverage &coverage = coverageOf(radius, m_scale);
    const DiscCoverage::Mask mask = coverage.at(fx, fy);
    const int side = coverage.side();
    // The colour as the raster engine fills with it: premultiplied in 16 bits, then 8.
    const QRgb fill = qPremultiply(colour.rgba64()).toArgb32();
    const QRect stamp(int(x) - coverage.reach, int(y) - coverage.reach, side, side);
    if (m_target) {
        const QRect within = stamp & m_clip;
        if (within.isEmpty()) {
            return;
        }
        prefetch(mask.rows, size_t(side) * size_t(2 + side));
        for (int row = within.top(); row <= within.bottom(); ++row) {
            prefetch(m_target + row * m_stride + qsizetype(within.left()) * 4,
                size_t(within.width()) * 4);
        }
        for (int row = within.top(); row <= within.bottom(); ++row) {
            const int first = mask.rows[2 * (row - stamp.top())];
            const int last = mask.rows[2 * (row - stamp.top()) + 1];
            const int from = std::max(within.left(), stamp.left() + first);
            const int to = std::min(within.right(), stamp.left() + last);
            if (from > to) {
                continue;
            }
            auto *line = reinterpret_cast<QRgb *>(m_target + row * m_stride);
            const uchar *cover = mask.cover + size_t((row - stamp.top()) * side);
            blendCovered(line + from, cover + (from - stamp.left()), to - from + 1, fill);
        }
        return;
    }
    if (m_stamp.width() < side) {
        m_stamp = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    }
    for (int row = 0; row < side; ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_stamp.scanLine(row));
        const uchar *cover = mask.cover + size_t(row * side);
        for (int column = 0; column < side; ++column) {
            const uint c = cover[column];
            line[column] = c == 255 ? fill : c == 0 ? 0 : pixelTimes(fill, c);
        }
    }
    if (!m_taken) {
        m_painter.setWorldTransform(m_onePixel);
        m_taken = true;
    }
    m_painter.drawImage(QPointF(stamp.topLeft()), m_stamp, QRectF(0, 0, side, side));
}

std::vector<QPolygonF> SeasonalDiscs::flattenedOutline(const QPainterPath &path, double scale)
{
    // Flattened on 1/8 of a unit of the device (QPainterPath flattens to about half a unit of
    // what it is mapped to), finer than the raster engine's flattening: the fill then differs
    // from the engine's by a few levels at most along a curve's pixels.
    std::vector<QPolygonF> outline;
    for (QPolygonF polygon : path.toSubpathPolygons(QTransform::fromScale(8 * scale, 8 * scale))) {
        for (QPointF &point : polygon) {
            point *= 1.0 / 8;
        }
        outline.push_back(std::move(polygon));
    }
    return outline;
}

QRectF SeasonalDiscs::outlineBounds(const std::vector<QPolygonF> &outline)
{
    QRectF bounds;
    for (const QPolygonF &polygon : outline) {
        bounds |= polygon.boundingRect();
    }
    return bounds;
}

void SeasonalDiscs::fillOutline(
    const std::vector<QPolygonF> &outline, QPointF centre, const QColor &colour)
{
    fillOutline(outline, outlineBounds(outline), centre, colour);
}

void SeasonalDiscs::fillOutline(const std::vector<QPolygonF> &outline, const QRectF &bounds,
    QPointF centre, const QColor &colour)
{
    if (!m_target || colour.alpha() == 0) {
        return;
    }
    const QPointF origin = onDeviceOf(centre);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) {
        return;
    }
    // The corners on the raster engine's fixed point, 1/64 of a pixel.
    const auto fixed = [](double v) { return roundHalfAway(v * 64) / 64; };
    // The whole outline's cells, whatever the clip leaves of it: the cover of a pixel follows
    // from all that lies left of it on its row.
    const QRect area = QRectF(bounds.translated(origin)).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect shown = area & m_clip;
    if (shown.isEmpty()) {
        return;
    }
    const int width = area.width();
    const int height = area.height();
    const int stride = width + 2;
    OutlineCells &cells = outlineCells();
    if (cells.areas.size() < size_t(stride) * size_t(height)) {
        cells.areas.resize(size_t(stride) * size_t(height), 0.0f);
    }
    if (cells.covers.size() < size_t(stride)) {
        cells.covers.resize(size_t(stride));
    }
    if (cells.touched.size() < size_t(height)) {
        cells.touched.resize(size_t(height));
    }
    std::fill_n(cells.touched.begin(), height, std::pair<int, int>(stride, -1));
    const QPointF shift = origin - QPointF(area.topLeft());
    for (const QPolygonF &polygon : outline) {
        const qsizetype n = polygon.size();
        if (n == 0) {
            continue;
        }
        const QPointF *points = polygon.constData();
        const auto corner = [&](qsizetype i) {
            const QPointF p = points[i] + shift;
            return QPointF(fixed(p.x()), fixed(p.y()));
        };
        const QPointF start = corner(0);
        QPointF a = start;
        for (qsizetype i = 1; i < n; ++i) {
            const QPointF b = corner(i);
            addLine(cells, stride, height, a, b);
            a = b;
        }
        addLine(cells, stride, height, a, start);
    }
    const QRgb fill = qPremultiply(colour.rgba64()).toArgb32();
    const int shownLeft = shown.left() - area.left();
    const int shownRight = shown.right() - area.left();
    for (int row = 0; row < height; ++row) {
        const auto [first, last] = cells.touched[size_t(row)];
        if (first > last) {
            continue;
        }
        float *rowCells = cells.areas.data() + qsizetype(row) * stride;
        const int y = area.top() + row;
        if (y >= shown.top() && y <= shown.bottom()) {
            // Nothing is covered left of the row's first touched cell, and past its last the
            // cover is the sum of the whole row's, which closed polygons bring back to none.
            auto *line = reinterpret_cast<QRgb *>(m_target + y * m_stride) + area.left();
            float cover = 0;
            const int from = std::max(first, shownLeft);
            const int end = std::min(last, shownRight);
            for (int column = first; column < from; ++column) {
                cover += rowCells[column];
            }
            uchar *covers = cells.covers.data();
            for (int column = from; column <= end; ++column) {
                cover += rowCells[column];
                // As the engine's filler: the covered share in 1/256, 256 taken as 255.
                covers[column - from] = uchar(std::min(255.0f, std::abs(cover) * 256 + 0.5f));
            }
            blendCovered(line + from, covers, end - from + 1, fill);
        }
        std::fill(rowCells + first, rowCells + last + 1, 0.0f);
    }
}

} // namespace korvane
