#include "look/box_shadow/box_shadow.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// Where the blurred plume is drawn: its outline's bounds and three sigmas, as paintBlurred.
QRectF smokeArea(const QPainterPath &plume)
{
    const double margin = 3 * smokeSigma;
    return plume.boundingRect().adjusted(-margin, -margin, margin, margin);
}

// Two planes of cover (the outline's and the filling's), each `width` wide with `reach`
// cells of nothing on every side, blurred in place along rows and then columns.
struct SmokePlanes
{
    int width = 0;
    int height = 0;
    int reach = 0;
    std::vector<float> planes[2];
    std::vector<float> spare;

    int stride() const { return width + 2 * reach; }
    float *row(int plane, int y)
    {
        return planes[plane].data() + size_t(y + reach) * stride() + reach;
    }

    void reset(int w, int h, int r)
    {
        width = w;
        height = h;
        reach = r;
        for (std::vector<float> &plane : planes) {
            plane.assign(size_t(stride()) * size_t(h + 2 * r), 0.0f);
        }
        spare.assign(size_t(stride()) * size_t(h + 2 * r), 0.0f);
    }

    void blur(const std::vector<float> &kernel)
    {
        const int taps = int(kernel.size());
        const int s = stride();
        for (std::vector<float> &plane : planes) {
            // Along rows into the spare plane, then along columns back; tap by tap over a
            // whole line, which the compiler does several pixels at a time.
            for (int y = 0; y < height; ++y) {
                const float *in = plane.data() + size_t(y + reach) * s;
                float *out = spare.data() + size_t(y + reach) * s + reach;
                std::fill(out, out + width, 0.0f);
                for (int k = 0; k < taps; ++k) {
                    const float weight = kernel[size_t(k)];
                    const float *tap = in + k;
                    for (int x = 0; x < width; ++x) {
                        out[x] += weight * tap[x];
                    }
                }
            }
            for (int y = 0; y < height; ++y) {
                float *out = plane.data() + size_t(y + reach) * s + reach;
                std::fill(out, out + width, 0.0f);
                for (int k = 0; k < taps; ++k) {
                    const float weight = kernel[size_t(k)];
                    const float *in = spare.data() + size_t(y + k) * s + reach;
                    for (int x = 0; x < width; ++x) {
                        out[x] += weight * in[x];
                    }
                }
            }
        }
    }
};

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
        const QPainterPath local = plume.translated(-area.topLeft());
        QPainterPathStroker stroker;
        stroker.setWidth(smokeOutlineWidth);
        stroker.setCapStyle(Qt::SquareCap);
        stroker.setJoinStyle(Qt::BevelJoin);
        discs.fillOutline(SeasonalDiscs::flattenedOutline(stroker.createStroke(local), scale),
            QPointF(0, 0), Qt::white);
        discs.fillOutline(
            SeasonalDiscs::flattenedOutline(local, scale), QPointF(0, height + 1), Qt::white);
    }
    // Each plane's cover faded by the gradient at its pixels' middles, blurred.
    const std::vector<float> kernel = gaussianKernel(smokeSigma * scale);
    thread_local SmokePlanes planes;
    planes.reset(width, height, int(kernel.size()) / 2);
    const std::array<double, 4> opacities[2] = { outlineOpacities(), fillOpacities(dark) };
    for (int y = 0; y < height; ++y) {
        const double middle = area.top() + (y + 0.5) / scale;
        for (int plane = 0; plane < 2; ++plane) {
            const auto fade = float(opacityAt(opacities[plane], middle) / 255);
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
    thread_local std::vector<QRgb> smokePixels;
    smokePixels.resize(size_t(width) * size_t(height));
    QImage smoke(reinterpret_cast<uchar *>(smokePixels.data()), width, height,
        qsizetype(width) * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
    const float paleSky[3] = { float(qRed(winterPaleSky)), float(qGreen(winterPaleSky)),
        float(qBlue(winterPaleSky)) };
    const float snow[3] = { float(qRed(winterSnowWhite)), float(qGreen(winterSnowWhite)),
        float(qBlue(winterSnowWhite)) };
    for (int y = 0; y < height; ++y) {
        const float *outline = planes.row(0, y);
        const float *filling = planes.row(1, y);
        auto *line = reinterpret_cast<QRgb *>(smoke.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float s = std::clamp(outline[x], 0.0f, 1.0f);
            const float f = std::clamp(filling[x], 0.0f, 1.0f);
            // Each shape's pixel on whole levels, the filling blended over the outline's as
            // the engine blends two images, so that the rounding follows the plain drawing's.
            const int outlineAlpha = int(255 * s + 0.5f);
            const int fillAlpha = int(255 * f + 0.5f);
            const int keep = 255 - fillAlpha;
            const auto channel = [&](int c) {
                const int under = int(paleSky[c] * s + 0.5f) * keep;
                return int(snow[c] * f + 0.5f) + (under + (under >> 8) + 0x80) / 256;
            };
            const int under = outlineAlpha * keep;
            line[x] = qRgba(channel(0), channel(1), channel(2),
                fillAlpha + (under + (under >> 8) + 0x80) / 256);
        }
    }
    painter.drawImage(area, smoke);
    return true;
}

} // namespace korvane
