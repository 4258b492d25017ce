#pragma once

#include "base/service_failures.h"
#include "base/time_limit.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>

#include <algorithm>
#include <chrono>
#include <memory>

namespace korvane {

// `future`'s result, or TimeoutFailure once `limit` passed on `timers` first; a late result
// is dropped and the operation itself goes on. Delivered on `context`'s thread.
template <typename T>
QFuture<T> withAdminTimeLimit(
    QObject *context, QFuture<T> future, RealtimeTimers &timers, std::chrono::milliseconds limit)
{
    return withTimeLimit(context, std::move(future),
        std::make_exception_ptr(TimeoutFailure(QStringLiteral("The time limit passed."))),
        [&](std::function<void()> expired) -> std::shared_ptr<void> {
            // Dropping the deadline stops its timer.
            std::shared_ptr<RealtimeTimer> timer(
                timers.create(std::move(expired)).release(), [](RealtimeTimer *stopped) {
                    stopped->stop();
                    delete stopped;
                });
            timer->start(std::max(limit, std::chrono::milliseconds(0)));
            return timer;
        });
}

} // namespace korvane
