#include "library/viewer_second_click_guard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace korvane {

namespace {

// Watches the widgets' mouse events until the double click it waits for has passed or a new
// click has begun; the window's own handling of the events is left alone.
class SecondClickGuard : public QObject
{
public:
    SecondClickGuard()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

    // The guard that waits, if any.
    static inline QPointer<SecondClickGuard> s_waiting;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            end(); // a click of its own, not the second of a double click
            return false;
        case QEvent::MouseButtonDblClick:
            m_inSecondClick = true;
            return true;
        case QEvent::MouseButtonRelease:
            if (m_inSecondClick) {
                end();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    void end()
    {
        qApp->removeEventFilter(this);
        if (s_waiting == this) {
            s_waiting = nullptr;
        }
        deleteLater();
    }

    bool m_inSecondClick = false;
};

} // namespace

void swallowSecondClickOfDoubleClick()
{
    if (!SecondClickGuard::s_waiting) {
        SecondClickGuard::s_waiting = new SecondClickGuard;
    }
}

} // namespace korvane
