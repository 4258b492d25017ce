#include "library/viewer_second_click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <optional>
#include <utility>

namespace korvane {

namespace {

// Watches the widgets' mouse events until the multi-click it waits for has passed or a new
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
            if (!continuesMultiClick(*static_cast<QMouseEvent *>(event))) {
                end(); // a click of its own
                return false;
            }
            swallowPress(*static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            swallowPress(*static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            return std::exchange(m_inSwallowedClick, false);
        default:
            return false;
        }
    }

private:
    // Qt turns the press after the first within its interval into a double click, and the one
    // after that into a plain press again, so the multi-click goes on only after a double
    // click, for as long as each press follows the one before within the interval.
    bool continuesMultiClick(const QMouseEvent &press) const
    {
        const auto interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        return m_lastPress && press.timestamp() - *m_lastPress < interval;
    }

    void swallowPress(const QMouseEvent &press)
    {
        m_lastPress = press.timestamp();
        m_inSwallowedClick = true;
    }

    void end()
    {
        qApp->removeEventFilter(this);
        if (s_waiting == this) {
            s_waiting = nullptr;
        }
        deleteLater();
    }

    std::optional<quint64> m_lastPress; // the timestamp of the multi-click's last press
    bool m_inSwallowedClick = false;
};

} // namespace

void swallowRestOfMultiClick()
{
    if (!SecondClickGuard::s_waiting) {
        SecondClickGuard::s_waiting = new SecondClickGuard;
    }
}

} // namespace korvane
