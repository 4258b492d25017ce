/*
 * Feeds Qt's application state signals and the quit signal into one stored lifecycle state. Both
 * end in setState, which stores the new state before it emits, so a slot that calls state()
 * already reads the new one.
 */
#include "shell/viewer_app_lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvane {

ViewerAppLifecycleState viewerLifecycleStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return ViewerAppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return ViewerAppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return ViewerAppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return ViewerAppLifecycleState::paused;
    }
    // Reached only by a value that is none of the four enumerators; it counts as resumed.
    return ViewerAppLifecycleState::resumed;
}

ViewerAppLifecycle::ViewerAppLifecycle(QObject *parent)
    : QObject(parent)
{
    // Under a plain QCoreApplication the cast gives null, and only aboutToQuit is followed.
    if (auto *gui = qobject_cast<QGuiApplication *>(parent)) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setState(viewerLifecycleStateOf(state)); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
        [this] { setState(ViewerAppLifecycleState::detached); });
}

ViewerAppLifecycle *ViewerAppLifecycle::instance()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app);
    // The application's direct children serve as the registry, so no static pointer can outlive
    // the object.
    auto *lifecycle = app->findChild<ViewerAppLifecycle *>(QString(), Qt::FindDirectChildrenOnly);
    return lifecycle ? lifecycle : new ViewerAppLifecycle(app);
}

void ViewerAppLifecycle::setState(ViewerAppLifecycleState state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace korvane
