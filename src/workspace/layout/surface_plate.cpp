/*
 * Stacks two sibling children, the surface made first and the content parented later, so that the
 * content is drawn over it; both follow the plate's size.
 */
#include "workspace/layout/surface_plate.h"

#include "look/viewer_tarnel_surface.h"
#include "workspace/layout/retired_widget.h"

namespace korvane {

SurfacePlate::SurfacePlate(QWidget *parent)
    : QWidget(parent)
{
    m_surface = new ViewerTarnelSurface(this);
    m_surface->setElevation(ViewerTarnelElevation::basePlate);
    m_surface->setRadius(20);
}

void SurfacePlate::setContent(QWidget *content)
{
    if (content == m_content) {
        return;
    }
    // Focus inside the old content passes to the plate; with no old content this does nothing.
    retireWidget(m_content, this);
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
}

void SurfacePlate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_surface->setGeometry(rect());
    if (m_content) {
        m_content->setGeometry(rect());
    }
}

} // namespace korvane
