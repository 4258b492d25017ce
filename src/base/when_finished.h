#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace korvane {

// Calls `handler(future)` on `context`'s thread once `future` has finished, with a result or
// a failure, only while `context` lives; reading `future.result()` there rethrows the failure.
// A future that is finished already, or finishes on `context`'s own thread, calls the handler
// at once, as Qt's continuations do. What a handler throws goes nowhere, as with Qt's.
//
// Qt's `then(context, …)` looks at the context on the thread that finishes the future, so a
// context deleted on its own thread at that very moment could still be sent the call, and
// the event loop would then hand it to a deleted object. Here a future finished elsewhere
// hands the call to the application object, which outlives every context, and the context is
// looked at only on its own thread.
template <typename T, typename Handler>
void whenFinished(QObject *context, QFuture<T> future, Handler &&handler)
{
    using Stored = std::decay_t<Handler>;
    if (!context) {
        return;
    }
    QThread *home = context->thread();
    if (!QCoreApplication::instance() || home != QCoreApplication::instance()->thread()) {
        // Contexts of other threads have no object that outlives them there; Qt's form serves.
        future.then(
            context, [handler = Stored(std::forward<Handler>(handler))](QFuture<T> done) mutable {
                handler(done);
            });
        return;
    }
    auto shared = std::make_shared<Stored>(std::forward<Handler>(handler));
    future.then(QtFuture::Launch::Sync,
        [guard = QPointer<QObject>(context), shared = std::move(shared), home](
            QFuture<T> done) mutable {
            const auto call = [](const QPointer<QObject> &alive, const std::shared_ptr<Stored> &run,
                                  QFuture<T> finished) {
                if (!alive) {
                    return;
                }
                try {
                    (*run)(finished);
                } catch (...) {
                }
            };
            if (QThread::currentThread() == home) {
                call(guard, shared, done);
                return;
            }
            QCoreApplication *application = QCoreApplication::instance();
            if (!application) {
                return; // the program is ending
            }
            QMetaObject::invokeMethod(
                application,
                [call, guard = std::move(guard), shared = std::move(shared), done] {
                    call(guard, shared, done);
                },
                Qt::QueuedConnection);
        });
}

// Like `whenFinished`, and gives back a future of what `handler(future)` returns or throws;
// it is cancelled when `context` is gone before the handler could run (a promise dropped
// unfinished cancels its future).
template <typename T, typename Handler>
auto continueOn(QObject *context, QFuture<T> future, Handler &&handler)
{
    using Result = std::invoke_result_t<std::decay_t<Handler> &, QFuture<T>>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> result = promise->future();
    whenFinished(context, std::move(future),
        [promise, handler = std::forward<Handler>(handler)](QFuture<T> done) mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    handler(done);
                } else {
                    promise->addResult(handler(done));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    return result;
}

// Like `whenFinished`, for a chain of steps: `next` runs with the result of `future` (with
// nothing for a void future), and what the future or `next` raises goes to `failed`.
template <typename T, typename Next, typename Failed>
void whenSucceeded(QObject *context, QFuture<T> future, Next next, Failed failed)
{
    whenFinished(context, std::move(future),
        [next = std::move(next), failed = std::move(failed)](QFuture<T> done) mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                    next();
                } else {
                    next(done.result());
                }
            } catch (...) {
                failed(std::current_exception());
            }
        });
}

} // namespace korvane
