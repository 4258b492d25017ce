#include "seasonal/seasonal_blend.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define KORVANE_SCENE_SSE2
#endif

namespace korvane {

namespace {

#ifdef KORVANE_SCENE_SSE2
// winterScenePixelTimes on four pixels, each channel times its lane of `a` (16 bits a channel).
inline __m128i timesFour(__m128i pixels, __m128i a)
{
    const __m128i redBlue = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(pixels, redBlue), a);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), a);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
    return _mm_or_si128(_mm_andnot_si128(redBlue, ag), rb);
}

// winterScenePixelOver on four pixels.
inline __m128i overFour(__m128i source, __m128i below)
{
    __m128i alpha = _mm_srli_epi32(source, 24);
    alpha = _mm_sub_epi16(_mm_set1_epi16(255), _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    return _mm_add_epi32(source, timesFour(below, alpha));
}
#endif

// Keeps `made` in `ring` of at most `capacity`, in place of the oldest once it is full (`next`
// is the slot to replace next), and gives back where it is kept.
template <typename T>
T &keptInRing(std::vector<T> &ring, size_t &next, size_t capacity, T made)
{
    if (ring.size() < capacity) {
        ring.push_back(std::move(made));
        return ring.back();
    }
    T &slot = ring[next];
    next = (next + 1) % capacity;
    slot = std::move(made);
    return slot;
}

// The cover of the disc of `radius` around `centre` on a device that `device` maps to, moved
// by whole pixels so that it lies `reach` pixels within its stamp: the engine's fill of it
// there, which a move by whole pixels leaves the same.
struct DiscCover
{
    QTransform device;
    QPointF centre;
    double radius;
    QPoint stamp; // the stamp's top left on the device
    int side;
    std::vector<uchar> cover;
};

const DiscCover &discCover(const QTransform &device, QPointF centre, double radius)
{
    // The scene's bulbs stand still: a few dozen covers for each place of the scene; another
    // size or place makes new ones and the oldest go.
    constexpr size_t kept = 160;
    thread_local std::vector<DiscCover> covers;
    thread_local size_t next = 0;
    // Each frame asks for them in the same order: the search starts after the last one found.
    thread_local size_t after = 0;
    for (size_t k = 0; k < covers.size(); ++k) {
        const size_t i = (after + k) % covers.size();
        const DiscCover &cover = covers[i];
        if (cover.centre == centre && cover.radius == radius && cover.device == device) {
            after = i + 1;
            return cover;
        }
    }
    const QPointF at = device.map(centre);
    const int reach = int(std::ceil(radius * device.m11())) + 2;
    DiscCover made{ device, centre, radius,
        QPoint(int(std::floor(at.x())) - reach, int(std::floor(at.y())) - reach), 2 * reach + 1,
        {} };
    const int side = made.side;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clipped, as the scene's painter is: the engine fills a disc of a pixel or so across
        // otherwise without a clip, by up to a tenth of a pixel's cover.
        painter.setClipRect(image.rect());
        painter.setTransform(device * QTransform::fromTranslate(-made.stamp.x(), -made.stamp.y()));
        fillDisc(painter, centre, radius, Qt::white);
    }
    made.cover.resize(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            made.cover[size_t(y * side + x)] = uchar(qAlpha(line[x]));
        }
    }
    return keptInRing(covers, next, kept, std::move(made));
}

// What paintBlurred lays down for `look` at full opacity on a device that `device` maps to,
// within `stamp` (device pixels): a move by whole pixels leaves the engine's scaled blend of
// its kept picture the same.
struct BlurredStamp
{
    QTransform device;
    QRectF bounds;
    double sigma;
    QString look;
    QPainter::RenderHints hints;
    QRect stamp;
    std::vector<QRgb> pixels;
    // Each row's first column that is not transparent and the one after its last, in the stamp.
    std::vector<std::pair<int, int>> drawn;
};

const BlurredStamp &blurredStamp(QPainter &painter, const QRectF &bounds, double sigma,
    const std::function<void(QPainter &)> &draw, const QString &look)
{
    // The scene's glows stand still: one for each bulb and place of the scene; another size or
    // place makes new ones and the oldest go.
    constexpr size_t kept = 96;
    thread_local std::vector<BlurredStamp> stamps;
    thread_local size_t next = 0;
    const QTransform device = painter.deviceTransform();
    const QPainter::RenderHints hints = painter.renderHints();
    thread_local size_t after = 0;
    for (size_t k = 0; k < stamps.size(); ++k) {
        const size_t i = (after + k) % stamps.size();
        const BlurredStamp &stamp = stamps[i];
        if (stamp.bounds == bounds && stamp.sigma == sigma && stamp.device == device
            && stamp.hints == hints && stamp.look == look) {
            after = i + 1;
            return stamp;
        }
    }
    const double margin = 3 * sigma + 1;
    const QRectF reach = device.mapRect(bounds.adjusted(-margin, -margin, margin, margin));
    const QPoint from(int(std::floor(reach.left())) - 1, int(std::floor(reach.top())) - 1);
    const QPoint to(int(std::ceil(reach.right())) + 1, int(std::ceil(reach.bottom())) + 1);
    BlurredStamp made{ device, bounds, sigma, look, hints, QRect(from, to), {}, {} };
    made.pixels.assign(size_t(made.stamp.width()) * size_t(made.stamp.height()), 0u);
    {
        QImage image(reinterpret_cast<uchar *>(made.pixels.data()), made.stamp.width(),
            made.stamp.height(), qsizetype(made.stamp.width()) * qsizetype(sizeof(QRgb)),
            QImage::Format_ARGB32_Premultiplied);
        QPainter inner(&image);
        inner.setRenderHints(hints);
        // Clipped to one rectangle, as the scene's painter is.
        inner.setClipRect(image.rect());
        inner.setTransform(device * QTransform::fromTranslate(-from.x(), -from.y()));
        paintBlurred(inner, bounds, sigma, draw, look);
    }
    const int side = made.stamp.width();
    made.drawn.assign(size_t(made.stamp.height()), { 0, 0 });
    for (int y = 0; y < made.stamp.height(); ++y) {
        const QRgb *line = made.pixels.data() + size_t(y) * size_t(side);
        int first = 0;
        while (first < side && line[first] == 0) {
            ++first;
        }
        int end = side;
        while (end > first && line[end - 1] == 0) {
            --end;
        }
        made.drawn[size_t(y)] = { first, end };
    }
    return keptInRing(stamps, next, kept, std::move(made));
}

} // namespace

WinterSceneDiscTarget WinterSceneDiscTarget::of(QPainter &painter)
{
    WinterSceneDiscTarget target;
    if (!seasonalSpritesEnabled() || painter.opacity() != 1
        || !painter.testRenderHint(QPainter::Antialiasing)
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return target;
    }
    if (const std::optional<SeasonalPixels> pixels = seasonalPixelsOf(painter)) {
        target.m_bits = pixels->bits;
        target.m_stride = pixels->stride;
        target.m_clip = pixels->clip;
    }
    return target;
}

bool WinterSceneDiscTarget::fill(
    QPainter &painter, QPointF centre, double radius, const QColor &colour) const
{
    const QTransform device = painter.deviceTransform();
    if (!m_bits || device.type() > QTransform::TxScale || device.m11() != device.m22()
        || !(device.m11() > 0)) {
        return false;
    }
    const QPointF at = device.map(centre);
    if (radius <= 0 || colour.alpha() == 0) {
        return true; // as fillDisc
    }
    if (radius * device.m11() > 64 || !std::isfinite(at.x()) || !std::isfinite(at.y())) {
        return false;
    }
    const DiscCover &cover = discCover(device, centre, radius);
    const int side = cover.side;
    const QRect stamp(cover.stamp, QSize(side, side));
    const QRect within = stamp & m_clip;
    // The colour as the raster engine fills with it: premultiplied in 16 bits, then 8.
    const QRgb fill = qPremultiply(colour.rgba64()).toArgb32();
    for (int row = within.top(); row <= within.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_bits + row * m_stride);
        const uchar *covered = cover.cover.data() + size_t((row - stamp.top()) * side);
        int column = within.left();
#ifdef KORVANE_SCENE_SSE2
        // Four at a time: a cover of 255 leaves the colour as it is, one of 0 the pixel below.
        const __m128i colour = _mm_set1_epi32(int(fill));
        for (; column + 3 <= within.right(); column += 4) {
            int four = 0;
            std::memcpy(&four, covered + (column - stamp.left()), sizeof(four));
            if (four == 0) {
                continue;
            }
            __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
            c = _mm_unpacklo_epi16(c, c);
            auto *to = reinterpret_cast<__m128i *>(line + column);
            _mm_storeu_si128(to, overFour(timesFour(colour, c), _mm_loadu_si128(to)));
        }
#endif
        for (; column <= within.right(); ++column) {
            const uint c = covered[column - stamp.left()];
            if (c != 0) {
                line[column] = winterScenePixelOver(
                    c == 255 ? fill : winterScenePixelTimes(fill, c), line[column]);
            }
        }
    }
    return true;
}

bool WinterSceneDiscTarget::blendBlurred(QPainter &painter, const QRectF &bounds, double sigma,
    double opacity, const std::function<void(QPainter &)> &draw, const QString &look) const
{
    const QTransform device = painter.deviceTransform();
    if (!m_bits || device.type() > QTransform::TxScale || !(opacity >= 0) || opacity > 1) {
        return false;
    }
    const BlurredStamp &stamp = blurredStamp(painter, bounds, sigma, draw, look);
    // The raster engine's opacity in 256ths, and its blend of an image at that opacity.
    const auto constAlpha = uint((int(opacity * 256) * 255) >> 8);
    if (constAlpha == 0) {
        return true;
    }
    const QRect within = stamp.stamp & m_clip;
    const int side = stamp.stamp.width();
    for (int row = within.top(); row <= within.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_bits + row * m_stride);
        const int y = row - stamp.stamp.top();
        const QRgb *source = stamp.pixels.data() + size_t(y) * size_t(side) - stamp.stamp.left();
        const auto [first, end] = stamp.drawn[size_t(y)];
        const int left = std::max(within.left(), stamp.stamp.left() + first);
        const int right = std::min(within.right(), stamp.stamp.left() + end - 1);
        if (left <= right) {
            blendSeasonalRow(line + left, source + left, right - left + 1, constAlpha);
        }
    }
    return true;
}

bool WinterSceneDiscTarget::put(const QTransform &device, QPointF at, const QImage &picture) const
{
    const QPointF corner = device.map(at);
    if (!m_bits || picture.format() != QImage::Format_ARGB32_Premultiplied
        || device.type() > QTransform::TxScale || device.m11() != picture.devicePixelRatio()
        || device.m22() != picture.devicePixelRatio()
        || corner != QPointF(std::round(corner.x()), std::round(corner.y()))) {
        return false;
    }
    const QRect onDevice(corner.toPoint(), picture.size());
    const QRect within = onDevice & m_clip;
    for (int row = within.top(); row <= within.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_bits + row * m_stride);
        const auto *source =
            reinterpret_cast<const QRgb *>(picture.constScanLine(row - onDevice.top()))
            - onDevice.left();
        if (within.left() <= within.right()) {
            blendSeasonalRow(line + within.left(), source + within.left(), within.width(), 255);
        }
    }
    return true;
}

} // namespace korvane
