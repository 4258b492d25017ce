/*
 * Paints at double size in plain pixels and sets the pixel ratio only afterwards, so size 18 gives
 * 36 pixels shown as 18.
 */
#include "look/glyph_icon.h"

#include "look/material_icons.h"

#include <QPainter>
#include <QPixmap>

namespace korvane {

QIcon glyphIcon(char16_t glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, size * 2, size * 2), glyph, size * 2, color);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

} // namespace korvane
