/*
 * Multiplies whichever size the font was given; pixel sizes are rounded and kept at 1 or more.
 */
#include "look/scaled_font.h"

#include <QtMath>

namespace korvane {

QFont scaledFont(QFont font, qreal factor)
{
    if (font.pixelSize() > 0) {
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    return font;
}

} // namespace korvane
