#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

class QImage;
class QPainter;

namespace korvane {

// A blurred shadow of a rounded box: the box grown by `spread`, moved by `offset` and blurred
// with a normal blur whose sigma follows from `blurRadius`.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spread = 0;

    bool operator==(const BoxShadow &) const = default;
};

// The sigma of a normal blur for a shadow's blur radius.
qreal blurSigma(qreal blurRadius);

// How far a shadow can reach beyond its box on any side.
qreal shadowReach(const BoxShadow &shadow);

// Paints the shadow of the rounded rectangle `box` (corner `radius`). Shadows come from a cache
// of small blurred corner pieces stretched along the sides, so resizing a box costs no new blur.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow);

// The weights of a normal blur of `sigma`, reaching three sigmas (at least one tap) to either
// side of the middle one, summing to one.
std::vector<float> gaussianKernel(qreal sigma);

// Gaussian blur in place of an 8-bit alpha image or of a premultiplied ARGB image.
void gaussianBlur(QImage &image, qreal sigma);

} // namespace korvane
