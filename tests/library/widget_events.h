/*
 * Sends mouse and key events directly to a widget, bypassing the window system, so tests can drive
 * it without real input.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace korvane::testing {

// Clicks and keys sent straight to a widget, as a user's would arrive.
inline void click(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    // The point (-1, -1) stands for no position given and is replaced by the widget's centre.
    if (at == QPoint(-1, -1)) {
        at = widget->rect().center();
    }
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // On release the left button is the cause of the event but no longer held, hence NoButton for
    // the state.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// Sends the press without a release and does not run the event loop, so queued results need a
// processEvents() by the caller.
inline void pressKey(QWidget *widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace korvane::testing
