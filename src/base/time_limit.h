#pragma once

#include "base/shared_future.h"
#include "base/when_finished.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace korvane {

// Starts a deadline that runs `expired` once it has passed, unless the returned handle is
// dropped first.
using DeadlineStart = std::function<std::shared_ptr<void>(std::function<void()> expired)>;

// `future`'s result or failure, delivered on `context`'s thread, or `timedOut` once the deadline
// `startDeadline` starts has passed first. The deadline is dropped when `future` ends; a late
// result is dropped and the operation itself goes on.
template <typename T>
QFuture<T> withTimeLimit(QObject *context, QFuture<T> future, std::exception_ptr timedOut,
    const DeadlineStart &startDeadline)
{
    SharedPromise<T> promise;
    std::shared_ptr<void> deadline = startDeadline([promise, timedOut] { promise.fail(timedOut); });
    whenFinished(context, future, [promise, deadline](QFuture<T> done) mutable {
        deadline.reset();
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
