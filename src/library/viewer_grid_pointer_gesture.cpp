/*
 * Sorts the mouse events forwarded by an element into a click, a drag or a secondary click. A left
 * press arms the gesture and keeps its position; the move or release that ends the gesture disarms
 * it before a handler runs, so one press gives a drag or a click but not both.
 */
#include "library/viewer_grid_pointer_gesture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace korvane {

ViewerGridPointerGesture::ViewerGridPointerGesture(QWidget *element, Handlers handlers)
    : m_element(element)
    , m_handlers(std::move(handlers))
{
}

bool ViewerGridPointerGesture::press(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
        event->accept();
        return true;
    }
    if (event->button() == Qt::RightButton) {
        if (m_handlers.secondaryClicked) {
            m_handlers.secondaryClicked(
                m_element->mapTo(m_element->window(), event->position().toPoint()));
        }
        event->accept();
        return true;
    }
    return false;
}

void ViewerGridPointerGesture::move(QMouseEvent *event)
{
    // The Manhattan length adds both axes: with a drag distance of 10, moving 6 right and 4 down
    // starts the drag.
    if (m_pressed && event->buttons().testFlag(Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength()
            >= QApplication::startDragDistance()) {
        m_pressed = false;
        if (m_handlers.dragStarted) {
            m_handlers.dragStarted(m_pressPos, event->globalPosition().toPoint());
        }
    }
}

void ViewerGridPointerGesture::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (m_element->rect().contains(event->position().toPoint()) && m_handlers.clicked) {
            m_handlers.clicked(event->modifiers());
        }
    }
}

} // namespace korvane
