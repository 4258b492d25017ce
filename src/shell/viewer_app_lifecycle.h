#pragma once

#include <QObject>

namespace korvane {

// The app's lifecycle as the screens see it.
enum class ViewerAppLifecycleState { resumed, inactive, hidden, paused, detached };

// The state that Qt's application state stands for.
ViewerAppLifecycleState viewerLifecycleStateOf(Qt::ApplicationState state);

// Tells the screens about lifecycle changes, once for the whole process (it lives as long as
// the application object). Qt's application states give resumed, inactive, hidden and paused.
// Qt has no state for an app whose screens are going away, so `aboutToQuit` counts as
// detached: the event loop has ended and nothing will be drawn again.
class ViewerAppLifecycle : public QObject
{
    Q_OBJECT

public:
    static ViewerAppLifecycle *instance();

    ViewerAppLifecycleState state() const { return m_state; }
    // Moves to `state` and notifies when it differs; Qt's signals come through here, and tests
    // call it directly.
    void setState(ViewerAppLifecycleState state);

Q_SIGNALS:
    void stateChanged(korvane::ViewerAppLifecycleState state);

private:
    explicit ViewerAppLifecycle(QObject *parent);

    ViewerAppLifecycleState m_state = ViewerAppLifecycleState::resumed;
};

} // namespace korvane
