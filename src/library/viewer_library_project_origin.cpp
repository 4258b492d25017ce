/*
 * Draws a fixed-size pill with one icon and uses the same text as tooltip and accessible name, so
 * assistive tools get the words that hovering shows.
 */
#include "library/viewer_library_project_origin.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QPainter>

namespace korvane {

ViewerLibraryProjectOrigin::ViewerLibraryProjectOrigin(
    char16_t icon, const QString &tooltip, const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setObjectName(key);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(sizeHint());
}

void ViewerLibraryProjectOrigin::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primaryContainer);
    const QRectF pill = QRectF(rect());
    // A radius of half the height turns the short sides into semicircles: 12 for the height of 24.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    paintMaterialIcon(painter, pill, m_icon, 16, colors.primary);
}

} // namespace korvane
