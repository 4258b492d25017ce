#include "shell/viewer_view_id.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace korvane {

namespace {

const char *const s_viewIdProperty = "korvaneViewId";

// The window at the outside of `widget`'s view: a dialog's owner, its owner's owner, ...
QWidget *viewWindowOf(QWidget *widget)
{
    QWidget *window = widget->window();
    while (window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

} // namespace

ViewerViewId viewerViewIdOf(const QWidget *widget)
{
    if (!widget) {
        return 0;
    }
    // Only the UI thread hands out ids, so a plain counter will do.
    static ViewerViewId s_lastViewId = 0;
    QWidget *window = viewWindowOf(const_cast<QWidget *>(widget));
    const QVariant id = window->property(s_viewIdProperty);
    if (id.isValid()) {
        return id.value<ViewerViewId>();
    }
    window->setProperty(s_viewIdProperty, QVariant::fromValue(++s_lastViewId));
    return s_lastViewId;
}

ViewerViewId viewerViewIdOf(const QWindow *window)
{
    if (!window) {
        return 0;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *widget : windows) {
        if (widget->windowHandle() == window) {
            return viewerViewIdOf(widget);
        }
    }
    return 0;
}

} // namespace korvane
