/*
 * Measures single lines of text and shortens those too wide for their box.
 */
#include "look/measured_text.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace korvane {

int lineWidth(const QFont &font, const QString &text)
{
    // An advance of 41.2 pixels counts as 42.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString fittedLine(const QFont &font, const QString &text, int width)
{
    if (lineWidth(font, text) <= width) {
        return text;
    }
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace korvane
