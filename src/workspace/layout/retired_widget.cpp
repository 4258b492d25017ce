/*
 * Hands keyboard focus over before hiding the widget, since Qt moves the focus on by itself once a
 * focused widget is hidden.
 */
#include "workspace/layout/retired_widget.h"

#include <QApplication>
#include <QWidget>

namespace korvane {

void retireWidget(QWidget *widget, QWidget *focusHolder)
{
    if (!widget) {
        return;
    }
    QWidget *focused = QApplication::focusWidget();
    if (focusHolder && focused && (focused == widget || widget->isAncestorOf(focused))) {
        focusHolder->setFocus(Qt::OtherFocusReason);
    }
    widget->hide();
    widget->deleteLater();
}

} // namespace korvane
