#pragma once

#include "base/background_work.h"
#include "base/when_finished.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs `work` on the background pool (background_work.h). Work exchanges plain values only:
// records are immutable and may cross threads, objects with identity stay on the UI thread.
template <typename Function>
auto runInBackground(Function &&work)
{
    return QtConcurrent::run(backgroundPool(), std::forward<Function>(work));
}

// Counts requests so that a result that arrives after a newer request, or after the
// account or sign-in changed, can be recognised and dropped.
class GenerationTicket
{
public:
    quint64 next() { return ++m_current; }
    quint64 current() const { return m_current; }
    bool isCurrent(quint64 ticket) const { return ticket == m_current; }
    void invalidate() { ++m_current; }

private:
    std::atomic<quint64> m_current{ 0 };
};

// Delivers a background result to `context`'s thread (the UI thread for screens), only
// while `context` lives. Failures arrive as values of the result type, never as
// exceptions through the event loop.
template <typename T, typename Handler>
void deliverTo(QObject *context, QFuture<T> future, Handler &&handler)
{
    whenFinished(context, std::move(future),
        [handler = std::forward<Handler>(handler)](QFuture<T> done) mutable {
            if (done.isCanceled() || done.resultCount() == 0) {
                return; // failed or cancelled: nothing to deliver
            }
            if constexpr (std::is_copy_constructible_v<T>) {
                handler(T(done.result()));
            } else {
                handler(done.takeResult());
            }
        });
}

} // namespace korvane
