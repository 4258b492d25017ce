/*
 * The glyph is set as the button's text in the icon font, so no icon image is needed, and the
 * button comes back without a parent for the caller's layout to adopt.
 */
#include "shell/chrome/glyph_tool_button.h"

#include "look/material_icons.h"

#include <QToolButton>

namespace korvane {

QToolButton *makeGlyphToolButton(
    char16_t glyph, const QString &tooltip, const QString &key, QSize box, qreal glyphSize)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setFont(materialIconFont(glyphSize));
    button->setText(QString(QChar(glyph)));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(box);
    return button;
}

} // namespace korvane
