#pragma once

#include "base/service_failures.h"
#include "base/shared_future.h"
#include "base/when_finished.h"
#include "cloud/realtime/realtime_timers.h"

#include <QFuture>

#include <chrono>
#include <memory>

namespace korvane {

// `future`'s result, or TimeoutFailure once `limit` passed on `timers` first; a late result
// is dropped and the operation itself goes on. Delivered on `context`'s thread.
template <typename T>
QFuture<T> withAdminTimeLimit(
    QObject *context, QFuture<T> future, RealtimeTimers &timers, std::chrono::milliseconds limit)
{
    SharedPromise<T> promise;
    auto timer = std::shared_ptr<RealtimeTimer>(timers.create(
        [promise] { promise.fail(TimeoutFailure(QStringLiteral("The time limit passed."))); }));
    timer->start(std::max(limit, std::chrono::milliseconds(0)));
    whenFinished(context, future, [promise, timer](QFuture<T> done) {
        timer->stop();
        try {
            if constexpr (std::is_void_v<T>) {
                done.waitForFinished();
                promise.resolve();
            } else {
                promise.resolve(done.result());
            }
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

} // namespace korvane
