#include "look/box_shadow/box_shadow.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/winter_palette.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define KORVANE_SMOKE_SSE2
#endif

namespace korvane {

namespace {

// Each plume is drawn twice, its outline and then its filling, both blurred with the same
// sigma and faded by the same vertical gradient: 0 at the chimney (y 40), 1 at the top (y 3).
constexpr double smokeSigma = 0.7;
constexpr double smokeOutlineWidth = 1.1;
constexpr double smokeBottom = 40;
constexpr double smokeTop = 3;
constexpr std::array<double, 4> smokeStops = { 0, 0.16, 0.65, 1 };

std::array<double, 4> outlineOpacities()
{
    return { 0, 0.45, 0.3, 0 };
}

std::array<double, 4> fillOpacities(bool dark)
{
    return { 0, dark ? 0.82 : 0.78, dark ? 0.65 : 0.6, 0 };
}

// The gradient's opacity at the scene's height `y`.
double opacityAt(const std::array<double, 4> &opacities, double y)
{
    const double at = std::clamp((smokeBottom - y) / (smokeBottom - smokeTop), 0.0, 1.0);
    for (size_t s = 1; s < smokeStops.size(); ++s) {
        if (at <= smokeStops[s]) {
            return opacities[s - 1]
                + (opacities[s] - opacities[s - 1]) * (at - smokeStops[s - 1])
                / (smokeStops[s] - smokeStops[s - 1]);
        }
    }
    return opacities.back();
}

// `rgb` at each level of alpha, premultiplied.
const std::array<QRgb, 256> &smokePixelsOf(QRgb rgb)
{
    const auto made = [](QRgb colour) {
        std::array<QRgb, 256> pixels{};
        for (int a = 0; a < 256; ++a) {
            pixels[size_t(a)] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
        }
        return pixels;
    };
    static const std::array<QRgb, 256> paleSky = made(winterPaleSky);
    static const std::array<QRgb, 256> snow = made(winterSnowWhite);
    return rgb == winterPaleSky ? paleSky : snow;
}

// Where the blurred plume is drawn: its outline's bounds and three sigmas, as paintBlurred.
QRectF smokeArea(const QPainterPath &plume)
{
    const double margin = 3 * smokeSigma;
    return plume.boundingRect().adjusted(-margin, -margin, margin, margin);
}

// The weighted sum of `taps` values `step` apart from each of `from`'s four, into `to`.
inline void weighFour(const float *from, size_t step, const float *kernel, int taps, float *to)
{
#ifdef KORVANE_SMOKE_SSE2
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < taps; ++k) {
        sum = _mm_add_ps(
            sum, _mm_mul_ps(_mm_set1_ps(kernel[k]), _mm_loadu_ps(from + size_t(k) * step)));
    }
    _mm_storeu_ps(to, sum);
#else
    for (int i = 0; i < 4; ++i) {
        float sum = 0;
        for (int k = 0; k < taps; ++k) {
            sum += kernel[k] * from[size_t(k) * step + size_t(i)];
        }
        to[i] = sum;
    }
#endif
}

// Two planes of cover (the outline's and the filling's), each `width` wide with `reach`
// cells of nothing on every side, blurred in place along rows and then columns, four pixels
// at a time.
struct SmokePlanes
{
    int width = 0;
    int height = 0;
    int reach = 0;
    std::vector<float> planes[2];
    std::vector<float> spare;

    // The pixels each pass works out, in fours: a few beyond the width, in the nothing right of
    // it, which the taps of the pixels within it read before they are written.
    int blurred() const { return (width + 3) / 4 * 4; }
    int stride() const { return blurred() + 2 * reach; }
    float *row(int plane, int y)
    {
        return planes[plane].data() + size_t(y + reach) * size_t(stride()) + reach;
    }

    void reset(int w, int h, int r)
    {
        width = w;
        height = h;
        reach = r;
        const size_t cells = size_t(stride()) * size_t(h + 2 * r);
        for (std::vector<float> &plane : planes) {
            plane.assign(cells, 0.0f);
        }
        spare.assign(cells, 0.0f);
    }

    void blur(const std::vector<float> &kernel)
    {
        const int taps = int(kernel.size());
        const size_t s = size_t(stride());
        const int across = blurred();
        for (std::vector<float> &plane : planes) {
            // Along rows into the spare plane, then along columns back.
            for (int y = 0; y < height; ++y) {
                const float *in = plane.data() + size_t(y + reach) * s;
                float *out = spare.data() + size_t(y + reach) * s + reach;
                for (int x = 0; x < across; x += 4) {
                    weighFour(in + x, 1, kernel.data(), taps, out + x);
                }
            }
            for (int y = 0; y < height; ++y) {
                float *out = plane.data() + size_t(y + reach) * s + reach;
                const float *in = spare.data() + size_t(y) * s + reach;
                for (int x = 0; x < across; x += 4) {
                    weighFour(in + x, s, kernel.data(), taps, out + x);
                }
            }
        }
    }
};

// The outline of the stroke `half` to each side of the closed polygon `corners`, as the raster
// engine strokes it with bevelled joins: along each side the edges moved out by `half`, cut
// straight across where they part and through the corner where they cross, the two sides
// wound against each other (filled by nonzero winding).
std::vector<QPolygonF> strokedOutline(const QPolygonF &corners, double half)
{
    QPolygonF points;
    for (const QPointF &point : corners) {
        if (points.isEmpty() || point != points.back()) {
            points << point;
        }
    }
    while (points.size() > 1 && points.front() == points.back()) {
        points.removeLast();
    }
    const qsizetype n = points.size();
    if (n < 2) {
        return {};
    }
    std::vector<QPointF> along(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = points[(i + 1) % n] - points[i];
        along[size_t(i)] = d / std::hypot(d.x(), d.y());
    }
    std::vector<QPolygonF> outline;
    for (const double side : { 1.0, -1.0 }) {
        QPolygonF edge;
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF d = along[size_t(i)];
            const QPointF normal = side * half * QPointF(-d.y(), d.x());
            const QPointF end = points[(i + 1) % n];
            edge << points[i] + normal << end + normal;
            // The next edge turns towards this side: the moved edges cross.
            const QPointF next = along[size_t((i + 1) % n)];
            if (next.x() * normal.x() + next.y() * normal.y() > 0) {
                edge << end;
            }
        }
        if (side < 0) {
            std::reverse(edge.begin(), edge.end());
        }
        outline.push_back(std::move(edge));
    }
    return outline;
}

// Whether two plumes have the very same corners.
bool samePlume(const QPainterPath &a, const QPainterPath &b)
{
    if (a.elementCount() != b.elementCount()) {
        return false;
    }
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element e = a.elementAt(i);
        const QPainterPath::Element f = b.elementAt(i);
        if (e.x != f.x || e.y != f.y || e.type != f.type) {
            return false;
        }
    }
    return true;
}

// The corners of `path` mapped by `transform`, as its fill polygon: a plume is one closed
// polygon, its corners read straight from its elements instead of its subpaths listed first.
QPolygonF cornersOn(const QPainterPath &path, const QTransform &transform)
{
    const int count = path.elementCount();
    QPolygonF corners(count);
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (i > 0 && !element.isLineTo()) {
            return path.toFillPolygon(transform);
        }
        corners[i] = transform.map(QPointF(element));
    }
    if (count > 0 && corners.front() != corners.back()) {
        return path.toFillPolygon(transform);
    }
    return corners;
}

} // namespace

void paintWinterScenePlumePlainly(QPainter &painter, const QPainterPath &plume, bool dark)
{
    const std::array<double, 4> outline = outlineOpacities();
    const std::array<double, 4> fill = fillOpacities(dark);
    QLinearGradient stroke(QPointF(0, smokeBottom), QPointF(0, smokeTop));
    QLinearGradient body(QPointF(0, smokeBottom), QPointF(0, smokeTop));
    for (size_t s = 0; s < smokeStops.size(); ++s) {
        stroke.setColorAt(smokeStops[s], seasonalColor(winterPaleSky, outline[s]));
        body.setColorAt(smokeStops[s], seasonalColor(winterSnowWhite, fill[s]));
    }
    paintBlurred(painter, plume.boundingRect(), smokeSigma, [&](QPainter &inner) {
        inner.setPen(QPen(QBrush(stroke), smokeOutlineWidth));
        inner.setBrush(Qt::NoBrush);
        inner.drawPath(plume);
    });
    paintBlurred(painter, plume.boundingRect(), smokeSigma, [&](QPainter &inner) {
        inner.setPen(Qt::NoPen);
        inner.setBrush(body);
        inner.drawPath(plume);
    });
}

bool paintWinterScenePlume(QPainter &painter, const QPainterPath &plume, bool dark)
{
    const QTransform toDevice = painter.combinedTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22()
        || !(toDevice.m11() > 0)) {
        return false;
    }
    // As paintBlurred: the image follows the device's scale and lies over the plume's area.
    const double scale = std::max(0.05, toDevice.m11());
    const QRectF area = smokeArea(plume);
    const int width = std::max(1, int(std::ceil(area.width() * scale)));
    const int height = std::max(1, int(std::ceil(area.height() * scale)));
    if (width > 4096 || height > 4096) {
        return true; // as paintBlurred, nothing
    }
    if (!seasonalSpritesEnabled()) {
        return false;
    }
    // A tick paints a plume in each part of the window it reaches: the smoke last made for each
    // plume is kept and put down again.
    struct Made
    {
        QPainterPath plume;
        bool dark = false;
        double scale = 0;
        int width = 0;
        int height = 0;
        std::vector<QRgb> pixels;
    };
    thread_local std::array<Made, 4> made;
    thread_local size_t nextMade = 0;
    const auto putDown = [&](Made &smoke) {
        const QImage image(reinterpret_cast<uchar *>(smoke.pixels.data()), smoke.width,
            smoke.height, qsizetype(smoke.width) * qsizetype(sizeof(QRgb)),
            QImage::Format_ARGB32_Premultiplied);
        painter.drawImage(area, image);
    };
    for (Made &smoke : made) {
        if (smoke.scale == scale && smoke.width == width && smoke.height == height
            && smoke.dark == dark && samePlume(smoke.plume, plume)) {
            putDown(smoke);
            return true;
        }
    }
    // The cover of the outline's stroke and of the filling, from the area of each pixel their
    // outlines cover, one above the other in pixels kept from plume to plume (an image of just
    // their size over them: the filler writes wherever the image reaches).
    thread_local std::vector<QRgb> coverPixels;
    const int rows = 2 * height + 1;
    coverPixels.assign(size_t(width) * size_t(rows), 0u);
    QImage cover(reinterpret_cast<uchar *>(coverPixels.data()), width, rows,
        qsizetype(width) * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter inner(&cover);
        inner.setRenderHint(QPainter::Antialiasing);
        SeasonalDiscs discs(inner);
        if (!discs.fillsOutlines()) {
            return false;
        }
        // The plume's corners on the image's pixels: it has no curves.
        const QPolygonF band = cornersOn(plume,
            QTransform::fromTranslate(-area.left(), -area.top())
                * QTransform::fromScale(scale, scale));
        discs.fillOutline(
            strokedOutline(band, smokeOutlineWidth / 2 * scale), QPointF(0, 0), Qt::white);
        discs.fillOutline({ band }, QPointF(0, height + 1), Qt::white);
    }
    // Each plane's cover faded by the gradient at its pixels' middles, blurred.
    // The same kernel frame after frame: made again only for another scale.
    thread_local double kernelSigma = -1;
    thread_local std::vector<float> kernel;
    if (smokeSigma * scale != kernelSigma) {
        kernelSigma = smokeSigma * scale;
        kernel = gaussianKernel(kernelSigma);
    }
    thread_local SmokePlanes planes;
    planes.reset(width, height, int(kernel.size()) / 2);
    const std::array<double, 4> opacities[2] = { outlineOpacities(), fillOpacities(dark) };
    for (int y = 0; y < height; ++y) {
        const double middle = area.top() + (y + 0.5) / scale;
        for (int plane = 0; plane < 2; ++plane) {
            const auto fade = float(opacityAt(opacities[plane], middle));
            if (fade == 0) {
                continue;
            }
            const auto *source =
                reinterpret_cast<const QRgb *>(cover.constScanLine(y + plane * (height + 1)));
            float *line = planes.row(plane, y);
            for (int x = 0; x < width; ++x) {
                line[x] = fade * float(qAlpha(source[x]));
            }
        }
    }
    planes.blur(kernel);
    // The filling over the outline, each in its colour, premultiplied.
    // Of just its size: the engine reads beyond the source's edge when it scales.
    Made &smoke = made[nextMade];
    nextMade = (nextMade + 1) % made.size();
    smoke.plume = plume;
    smoke.dark = dark;
    smoke.scale = scale;
    smoke.width = width;
    smoke.height = height;
    smoke.pixels.resize(size_t(width) * size_t(height));
    // Each shape's pixel on whole levels, the filling blended over the outline's as the engine
    // blends two images, so that the rounding follows the plain drawing's.
    const std::array<QRgb, 256> &outlinePixels = smokePixelsOf(winterPaleSky);
    const std::array<QRgb, 256> &fillPixels = smokePixelsOf(winterSnowWhite);
    const auto level = [](float cover) { return size_t(std::clamp(cover + 0.5f, 0.0f, 255.0f)); };
    for (int y = 0; y < height; ++y) {
        const float *outline = planes.row(0, y);
        const float *filling = planes.row(1, y);
        QRgb *line = smoke.pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            line[x] = winterScenePixelOver(
                fillPixels[level(filling[x])], outlinePixels[level(outline[x])]);
        }
    }
    putDown(smoke);
    return true;
}

} // namespace korvane
