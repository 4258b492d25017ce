/*
 * Paints a translucent rounded box, leaving antialiasing switched on in the caller's painter.
 */
#include "library/rounded_tint.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

void fillRoundedTint(
    QPainter &painter, const QRectF &box, qreal radius, QColor color, qreal opacity)
{
    if (opacity <= 0) {
        return;
    }
    // Opacity scales the colour's own alpha: 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, color);
}

} // namespace korvane
