/*
 * Draws single icon glyphs as text, centred in a box, in a font sized in whole pixels.
 */
#include "look/material_icons.h"

#include "look/viewer_theme_scope.h"

#include <QPainter>

#include <cmath>

namespace korvane {

QFont materialIconFont(qreal pixelSize)
{
    // Runs before the family is asked for by name.
    loadViewerFonts();
    QFont font(QStringLiteral("Material Icons"));
    // Qt rejects a pixel size of 0.
    font.setPixelSize(qMax(1, int(std::lround(pixelSize))));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void paintMaterialIcon(
    QPainter &painter, const QRectF &box, char16_t glyph, qreal pixelSize, const QColor &color)
{
    painter.save();
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
    painter.restore();
}

} // namespace korvane
