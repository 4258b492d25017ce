/*
 * Paints a pill-shaped push button by hand from the theme's colours, which are looked up again at
 * each paint. sizeHint() and paintEvent() share the same size constants and the font set in the
 * constructor, so a change to the layout in one must be matched in the other.
 */
#include "workspace/composition/workspace_tonal_button.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>

namespace korvane {

namespace {

constexpr int s_tonalIconSize = 20;
constexpr int s_buttonHeight = 40;
constexpr int s_buttonPaddingX = 16;
constexpr int s_iconGap = 8;

} // namespace

WorkspaceTonalButton::WorkspaceTonalButton(char16_t glyph, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_glyph(glyph)
{
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

void WorkspaceTonalButton::setGlyph(char16_t glyph)
{
    if (glyph != m_glyph) {
        m_glyph = glyph;
        // A repaint is enough: the icon's box has a fixed size, so the size hint stays the same.
        update();
    }
}

// A label 60 px wide gives 16 * 2 + 20 + 8 + 60 = 120 px by 40 px; without a label the hint is a
// 40 px square.
QSize WorkspaceTonalButton::sizeHint() const
{
    if (text().isEmpty()) {
        return { s_buttonHeight, s_buttonHeight };
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return { s_buttonPaddingX * 2 + s_tonalIconSize + s_iconGap + textWidth, s_buttonHeight };
}

void WorkspaceTonalButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &colours = themeOf(this).colorScheme;
    QColor fill = colours.secondaryContainer;
    QColor ink = colours.onSecondaryContainer;
    // Disabled is tested first, so such a button never takes the pressed or hover shade.
    if (!isEnabled()) {
        fill = colours.onSurface;
        fill.setAlphaF(0.12);
        ink = colours.onSurface;
        ink.setAlphaF(0.38);
    } else if (isDown()) {
        fill = fill.darker(112);
    } else if (underMouse()) {
        fill = fill.darker(106);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const qreal iconLeft =
        text().isEmpty() ? (width() - s_tonalIconSize) / 2.0 : qreal(s_buttonPaddingX);
    const QRectF icon(
        iconLeft, (height() - s_tonalIconSize) / 2.0, s_tonalIconSize, s_tonalIconSize);
    paintMaterialIcon(painter, icon, m_glyph, s_tonalIconSize, ink);
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        // In the 120 px example the icon ends at 36, the label starts at 44 and gets 76 px: its
        // own 60 and the right padding of 16.
        const QRectF label(
            icon.right() + s_iconGap, 0, width() - icon.right() - s_iconGap, height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(colours.primary, 2));
        // Moved in by 1 px, half the pen's width, the ring's outer edge meets the edge of the
        // fill.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
}

} // namespace korvane
