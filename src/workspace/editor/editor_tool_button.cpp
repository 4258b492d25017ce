/*
 * Paints a Material glyph, either into a pixmap for an icon or as a round button that draws
 * itself. The button takes its glyph and selected flag at construction; the mouse entering or
 * leaving only flips a flag and asks for a repaint, and the paint handler picks the colours from
 * the theme each time. A click runs the given callback, if there is one.
 */
#include "workspace/editor/editor_tool_button.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>
#include <QPixmap>

namespace korvane {

QIcon editorGlyphIcon(char16_t glyph, const QColor &color, int pixelSize)
{
    // The pixmap has twice the pixels and says so through its ratio, so painting stays in logical
    // units: size 18 gives 36 × 36 pixels, drawn as 18 × 18.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, pixelSize, pixelSize), glyph, pixelSize, color);
    painter.end();
    return QIcon(pixmap);
}

EditorToolButton::EditorToolButton(const QString &tooltip, char16_t glyph, bool selected,
    std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_selected(selected)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    if (onPressed) {
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    }
}

void EditorToolButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor glyphColor = scheme.onSurfaceVariant;
    if (m_selected) {
        const QColor fill =
            scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        glyphColor =
            scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(box);
    } else if (isEnabled() && (m_hovered || isDown() || hasFocus())) {
        // A selected button skips this and keeps its plain fill under the mouse. Pressed wins over
        // hover and focus, 0.12 against 0.08.
        QColor overlay = scheme.onSurface;
        overlay.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawEllipse(box);
    }
    // Comes last so that it overrides the selected glyph colour too; a selected, disabled button
    // keeps its filled circle.
    if (!isEnabled()) {
        glyphColor = scheme.onSurface;
        glyphColor.setAlphaF(0.38);
    }
    paintMaterialIcon(painter, box, m_glyph, 22, glyphColor);
}

void EditorToolButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void EditorToolButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvane
