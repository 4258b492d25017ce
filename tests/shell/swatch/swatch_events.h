/*
 * Builds Qt key and mouse events by hand and delivers them through QApplication::sendEvent, which
 * returns only after the widget has handled them, so a test can check the effect on its next line.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// Keys and clicks sent to one widget as the window system would deliver them.
namespace korvane::testing {

inline void pressKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &release);
}

inline void mouse(QWidget *to, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // A release reports no button as held, because buttons() describes the state after the event;
    // a press or double click reports its own button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, {});
    QApplication::sendEvent(to, &event);
}

inline void click(QWidget *to, Qt::MouseButton button, QPoint at)
{
    mouse(to, QEvent::MouseButtonPress, button, at);
    mouse(to, QEvent::MouseButtonRelease, button, at);
}

inline void doubleClick(QWidget *to, QPoint at)
{
    // Qt delivers the second press of a double click as MouseButtonDblClick, so no second plain
    // press is sent.
    mouse(to, QEvent::MouseButtonPress, Qt::LeftButton, at);
    mouse(to, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    mouse(to, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    mouse(to, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

} // namespace korvane::testing
