#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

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
// Puts `image` down with its top left at `at`, as painter.drawImage(at, image) does, in bands
// of rows: Qt's raster engine hands a blend of 96 rows or more to its worker threads and waits
// for them, which for a picture put down on every frame costs far more than the blend itself.
void drawImageInBands(QPainter &painter, QPointF at, const QImage &image);
// A blurred shape: drawn by `draw` into a scratch image the size of `bounds` (in the painter's
// coordinates), smoothed with a Gaussian of `sigma`, and laid over the painter. With a `look`
// (a key naming everything `draw` depends on) the smoothed image is kept for that look, the
// bounds, the sigma and the device's scale, and laid down again as it is: a shape that stays
// the same from frame to frame is blurred once.
void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma,
    const std::function<void(QPainter &)> &draw, const QString &look = {});
// How many shapes the calling thread has blurred so far (for tests).
int seasonalBlursMade();

} // namespace korvane
