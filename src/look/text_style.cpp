/*
 * Builds a QFont from a text style and makes altered copies; colour and line height do not reach
 * the font, so the drawing code must apply them.
 */
#include "look/text_style.h"

#include <cmath>

namespace korvane {

QFont TextStyle::font() const
{
    QFont f;
    QStringList families{ family };
    families += fallbacks;
    f.setFamilies(families);
    f.setPixelSize(qMax(1, int(std::lround(size))));
    // Clamped here only; the style keeps its own number.
    f.setWeight(QFont::Weight(qBound(100, weight, 900)));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

} // namespace korvane
