#include "seasonal/seasonal_paint.h"

#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// One pass of a separable Gaussian over the premultiplied pixels, along rows or columns.
void blurPass(QImage &image, const std::vector<float> &kernel, bool alongRows)
{
    const int radius = int(kernel.size()) / 2;
    const int w = image.width();
    const int h = image.height();
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w : h;
    std::vector<float> line(size_t(length) * 4);
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb & {
            return alongRows ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                             : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i) {
            float sum[4] = { 0, 0, 0, 0 };
            for (int k = -radius; k <= radius; ++k) {
                const int j = std::clamp(i + k, 0, length - 1);
                const QRgb p = pixel(j);
                const float weight = kernel[size_t(k + radius)];
                sum[0] += weight * qAlpha(p);
                sum[1] += weight * qRed(p);
                sum[2] += weight * qGreen(p);
                sum[3] += weight * qBlue(p);
            }
            std::copy(sum, sum + 4, line.begin() + i * 4);
        }
        for (int i = 0; i < length; ++i) {
            auto c = [&](int k) {
                return std::clamp(int(std::lround(line[size_t(i * 4 + k)])), 0, 255);
            };
            const int a = c(0);
            pixel(i) = qRgba(std::min(c(1), a), std::min(c(2), a), std::min(c(3), a), a);
        }
    }
}

} // namespace

QColor seasonalColor(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

void fillDisc(QPainter &painter, QPointF centre, double radius, const QColor &colour)
{
    if (radius <= 0 || colour.alpha() == 0) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

void fillOval(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(box);
}

void strokePath(QPainter &painter, const QPainterPath &path, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void strokeLine(QPainter &painter, QPointF from, QPointF to, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
}

void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
    const std::function<void(QPainter &)> &draw)
{
    // The scratch image follows the device's scale, so the blur is as fine as the screen.
    const QTransform toDevice = painter.combinedTransform();
    const double scale = std::max(0.05, std::sqrt(std::abs(toDevice.determinant())));
    const double margin = 3 * sigma;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, int(std::ceil(area.width() * scale))),
        std::max(1, int(std::ceil(area.height() * scale))));
    if (pixels.width() > 4096 || pixels.height() > 4096) {
        return;
    }
    QImage scratch(pixels, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter inner(&scratch);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.scale(scale, scale);
        inner.translate(-area.topLeft());
        draw(inner);
    }
    const double deviceSigma = sigma * scale;
    const int radius = std::max(1, int(std::ceil(3 * deviceSigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const float weight = float(std::exp(-(k * k) / (2 * deviceSigma * deviceSigma)));
        kernel[size_t(k + radius)] = weight;
        total += weight;
    }
    for (float &weight : kernel) {
        weight /= total;
    }
    blurPass(scratch, kernel, true);
    blurPass(scratch, kernel, false);
    painter.drawImage(area, scratch);
}

} // namespace korvane
