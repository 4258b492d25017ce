#pragma once

#include <QColor>
#include <QPainter>

#include <functional>

namespace korvane {

// Small drawing helpers the seasonal painters share.

// `rgb` (#RRGGBB) with the opacity `opacity` (0 to 1, clamped) as its alpha.
QColor seasonalColor(QRgb rgb, double opacity = 1);
void fillDisc(QPainter &painter, QPointF centre, double radius, const QColor &colour);
void fillOval(QPainter &painter, const QRectF &box, const QColor &colour);
// A stroke with round ends and joins, without a fill.
void strokePath(QPainter &painter, const QPainterPath &path, const QColor &colour, double width);
void strokeLine(QPainter &painter, QPointF from, QPointF to, const QColor &colour, double width);
// A blurred shape: drawn by `draw` into a scratch image the size of `bounds` (in the painter's
// coordinates), smoothed with a Gaussian of `sigma`, and laid over the painter.
void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
    const std::function<void(QPainter &)> &draw);

} // namespace korvane
