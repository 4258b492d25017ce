/*
 * Builds a label by changing copies of its font and palette and setting them back.
 */
#include "workspace/editor/editor_labels.h"

#include <QLabel>

namespace korvane {

QLabel *editorTextLabel(
    const QString &text, int pixelSize, QFont::Weight weight, const QColor &color)
{
    // Created without a parent: the caller must put it into a layout or otherwise own it.
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // An invalid colour keeps the inherited text colour.
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    label->setWordWrap(true);
    return label;
}

} // namespace korvane
