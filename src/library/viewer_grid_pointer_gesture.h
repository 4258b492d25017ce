#pragma once

#include <QPoint>

#include <functional>

class QMouseEvent;
class QWidget;

namespace korvane {

// The mouse gestures of a grid element: a primary click (pressed and released inside it), the
// start of a drag once the pressed pointer moved the system's drag distance (no click then),
// and the secondary click with its position in the window. The element forwards its mouse
// events; what a gesture does is the element's.
class ViewerGridPointerGesture
{
public:
    struct Handlers
    {
        std::function<void(Qt::KeyboardModifiers modifiers)> clicked;
        // Where the press was (in the element) and where the pointer is now (global).
        std::function<void(QPoint pressPos, QPoint globalPos)> dragStarted;
        std::function<void(QPoint windowPos)> secondaryClicked;
    };

    ViewerGridPointerGesture(QWidget *element, Handlers handlers);

    // True when the press was taken (primary or secondary button).
    bool press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);

private:
    QWidget *m_element;
    Handlers m_handlers;
    bool m_pressed = false;
    QPoint m_pressPos;
};

} // namespace korvane
