/*
 * Paints a square icon button in the current theme's colours; a changed glyph and the pointer
 * entering or leaving each request a repaint, and paintEvent() reads the hover state and the theme
 * afresh.
 */
#include "floorplans/views/viewer_floor_plan_icon_button.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>

namespace korvane {

namespace {

constexpr double kSurfaceOpacity = 0.9;
constexpr double kCornerRadius = 6;

} // namespace

ViewerFloorPlanIconButton::ViewerFloorPlanIconButton(
    char16_t glyph, const QString &toolTip, const QString &objectName, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setObjectName(objectName);
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    // The fixed size keeps the button square in a layout, which paintEvent() relies on when it
    // sizes the glyph from the height alone.
    setFixedSize(side, side);
}

void ViewerFloorPlanIconButton::setGlyph(char16_t glyph)
{
    if (glyph != m_glyph) {
        m_glyph = glyph;
        update();
    }
}

void ViewerFloorPlanIconButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor surface = underMouse() ? colors.surfaceContainerHigh : colors.surface;
    surface.setAlphaF(kSurfaceOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The glyph takes 64 % of the side: a button of 25 pixels gets a glyph of 16.
    paintMaterialIcon(painter, QRectF(rect()), m_glyph, height() * 0.64,
        underMouse() ? colors.primary : colors.onSurfaceVariant);
}

// The colours depend on underMouse(), so without this update() and the one in leaveEvent() the
// hover look would lag behind the pointer.
void ViewerFloorPlanIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void ViewerFloorPlanIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace korvane
