/*
 * Puts the surface and the padded content into the same grid cell, as siblings, so both fill the
 * same rectangle.
 */
#include "shell/chrome/surface_backdrop.h"

#include "look/viewer_tarnel_surface.h"

#include <QGridLayout>

namespace korvane {

QWidget *overSurface(ViewerTarnelSurface *surface, QWidget *content, const QMargins &padding)
{
    auto *holder = new QWidget;
    auto *stack = new QGridLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(surface, 0, 0);
    auto *inner = new QWidget;
    auto *innerLayout = new QGridLayout(inner);
    innerLayout->setContentsMargins(padding);
    innerLayout->addWidget(content, 0, 0);
    stack->addWidget(inner, 0, 0);
    // Siblings in one cell overlap, so the content must be on top.
    inner->raise();
    return holder;
}

} // namespace korvane
