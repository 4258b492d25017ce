/*
 * Starts a single-shot QTimer per call and returns its only owner as an untyped handle, so
 * dropping the handle destroys the timer and its pending callback.
 */
#include "review/screens/viewer_inbox_timer.h"

#include <QTimer>

namespace korvane {

ViewerInboxTimerStart qtInboxTimers()
{
    return [](std::chrono::milliseconds delay, std::function<void()> fired) {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fired));
        timer->start(delay);
        return std::shared_ptr<void>(timer);
    };
}

} // namespace korvane
