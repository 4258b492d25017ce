#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace korvane {

// Fills a rounded box with a tint of `color` at `opacity` (nothing at 0): the hover and
// highlight tints of the library's panels and cards.
void fillRoundedTint(
    QPainter &painter, const QRectF &box, qreal radius, QColor color, qreal opacity);

} // namespace korvane
