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
#include <memory>
#include <utility>
#include <vector>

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
        }
        uchar *kept = block.data() + bytes * size_t(fx);
        uchar *rows = kept;
        uchar *cover = kept + 2 * size_t(side);
        if (!m_made[size_t(fy * steps + fx)]) {
            m_made[size_t(fy * steps + fx)] = true;
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.scale(scale, scale);
                fillDisc(painter,
                    QPointF(
                        (reach + double(fx) / steps) / scale, (reach + double(fy) / steps) / scale),
                    radius, Qt::white);
            }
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
        return { cover, rows };
    }

    // The mask at (fx, fy) where it was made already, else null.
    const uchar *made(int fx, int fy) const
    {
        if (!m_made[size_t(fy * steps + fx)]) {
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
    std::array<std::vector<uchar>, steps> m_blocks; // by row of places
    std::array<bool, steps * steps> m_made{};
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

// Adds the line from `from` to `to` (in cells of the area, y downwards) to the cover of the
// cells it crosses: on each row, the signed area between the line and the row's right end,
// spread over the cells the line crosses, so that the sum of a row's cells up to a pixel is
// the share of that pixel the outline covers (signed by its winding).
void addLine(std::vector<float> &areas, int width, int height, QPointF from, QPointF to)
{
    if (from.y() == to.y()) {
        return;
    }
    const double direction = from.y() < to.y() ? 1 : -1;
    if (direction < 0) {
        std::swap(from, to);
    }
    const double dxdy = (to.x() - from.x()) / (to.y() - from.y());
    const int stride = width + 2;
    const int firstRow = std::max(0, int(std::floor(from.y())));
    const int endRow = std::min(height, int(std::ceil(to.y())));
    double x = from.x() + (std::max(from.y(), double(firstRow)) - from.y()) * dxdy;
    for (int row = firstRow; row < endRow; ++row) {
        const double dy = std::min(double(row + 1), to.y()) - std::max(double(row), from.y());
        const double next = x + dxdy * dy;
        const double d = dy * direction;
        const double x0 = std::min(x, next);
        const double x1 = std::max(x, next);
        float *line = areas.data() + qsizetype(row) * stride;
        const double x0floor = std::floor(x0);
        const int x0i = int(x0floor);
        const double x1ceil = std::ceil(x1);
        const int x1i = int(x1ceil);
        if (x1i <= x0i + 1) {
            const double middle = 0.5 * (x + next) - x0floor;
            line[x0i] += float(d - d * middle);
            line[x0i + 1] += float(d * middle);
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
    int fx = int(std::lround((onDevice.x() - x) * steps));
    int fy = int(std::lround((onDevice.y() - y) * steps));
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
    const QPointF onDevice = m_device.map(centre);
    if (!std::isfinite(onDevice.x()) || !std::isfinite(onDevice.y()) || radius * m_scale > 64) {
        return;
    }
    const DiscPlace place = discPlace(onDevice);
    const DiscCoverage &coverage = coverageOf(radius, m_scale);
    const uchar *mask = coverage.made(place.fx, place.fy);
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
    const QPointF onDevice = m_device.map(centre);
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
            for (int column = from; column <= to; ++column) {
                const uint c = cover[column - stamp.left()];
                if (c != 0) {
                    line[column] = over(c == 255 ? fill : pixelTimes(fill, c), line[column]);
                }
            }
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

void SeasonalDiscs::fillOutline(
    const std::vector<QPolygonF> &outline, QPointF centre, const QColor &colour)
{
    if (!m_target || colour.alpha() == 0) {
        return;
    }
    const QPointF origin = m_device.map(centre);
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) {
        return;
    }
    // The corners on the raster engine's fixed point, 1/64 of a pixel.
    const auto fixed = [](double v) { return std::round(v * 64) / 64; };
    QRectF bounds;
    for (const QPolygonF &polygon : outline) {
        bounds |= polygon.boundingRect();
    }
    // The whole outline's cells, whatever the clip leaves of it: the cover of a pixel follows
    // from all that lies left of it on its row.
    const QRect area = QRectF(bounds.translated(origin)).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect shown = area & m_clip;
    if (shown.isEmpty()) {
        return;
    }
    const int width = area.width();
    const int height = area.height();
    m_areas.assign(size_t(width + 2) * size_t(height), 0.0f);
    const QPointF shift = origin - QPointF(area.topLeft());
    for (const QPolygonF &polygon : outline) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i] + shift;
            const QPointF b = polygon[(i + 1) % polygon.size()] + shift;
            addLine(m_areas, width, height, QPointF(fixed(a.x()), fixed(a.y())),
                QPointF(fixed(b.x()), fixed(b.y())));
        }
    }
    const QRgb fill = qPremultiply(colour.rgba64()).toArgb32();
    for (int row = shown.top() - area.top(); row <= shown.bottom() - area.top(); ++row) {
        const float *cells = m_areas.data() + qsizetype(row) * (width + 2);
        auto *line =
            reinterpret_cast<QRgb *>(m_target + (area.top() + row) * m_stride) + area.left();
        float cover = 0;
        for (int column = 0; column <= shown.right() - area.left(); ++column) {
            cover += cells[column];
            if (column < shown.left() - area.left()) {
                continue;
            }
            // As the engine's filler: the covered share in 1/256, 256 taken as 255.
            const uint c = uint(std::min(255.0f, std::abs(cover) * 256 + 0.5f));
            if (c != 0) {
                line[column] = over(c == 255 ? fill : pixelTimes(fill, c), line[column]);
            }
        }
    }
}

} // namespace korvane
