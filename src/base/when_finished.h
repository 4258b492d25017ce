#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korvane {

// How this program continues on a future that another thread may finish. Qt 6.4's `then`
// (and `onFailed`, `onCanceled`, `unwrap`, `QtFuture::whenAll`, all built on it) can start a
// continuation twice when it is added while another thread is finishing the future: the
// second start uses a promise the first has moved from. A `QFutureWatcher` hears of the end
// through the future's own lock instead, exactly once, and tells it on its own thread. Every
// form here (`whenFinished`, `continueOn`, `whenSucceeded`, `deliverTo`) watches that way; a
// bare `then` is only for a future finished on the thread that adds the continuation.

namespace when_finished_detail {

template <typename T>
struct IsFuture : std::false_type
{
    using Value = T;
};

template <typename T>
struct IsFuture<QFuture<T>> : std::true_type
{
    using Value = T;
};

// Calls `handler(done)`; what it throws goes nowhere, as with Qt's continuations.
template <typename T, typename Handler>
void callQuietly(Handler &handler, const QFuture<T> &done) noexcept
{
    try {
        handler(done);
    } catch (...) {
    }
}

// True for a future cancelled without a failure. As with Qt's own continuations, such a
// future reaches no handler: it holds neither a result nor a failure to read.
template <typename T>
bool cancelledWithoutFailure(QFuture<T> done)
{
    if (!done.isCanceled()) {
        return false;
    }
    try {
        done.waitForFinished(); // rethrows a failure
    } catch (...) {
        return false;
    }
    return true;
}

// Calls the handler for a finished future, unless it was cancelled without a failure.
template <typename T, typename Handler>
void callWhenSettled(Handler &handler, const QFuture<T> &done) noexcept
{
    if (!cancelledWithoutFailure(done)) {
        callQuietly(handler, done);
    }
}

// On `context`'s own thread: calls the handler at once when `future` has finished, else once
// it finishes, through a watcher that goes with the context (so a context that has gone is
// never called). The watcher is connected before it is given the future, so an end that
// comes in between is not missed.
template <typename T, typename Handler>
void watchAtHome(QObject *context, const QFuture<T> &future, Handler handler)
{
    if (future.isFinished()) {
        callWhenSettled(handler, future);
        return;
    }
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, handler = std::move(handler)]() mutable {
            watcher->deleteLater();
            callWhenSettled(handler, watcher->future());
        });
    watcher->setFuture(future);
}

// The thread-safe hand-over of a call to `context`'s thread: a context of the application's
// thread is looked at only there, through the application object, which outlives every
// context (posting to the context itself would read it here while its own thread may delete
// it). Returns false when the program is ending.
template <typename Call>
bool handToContextThread(QObject *context, Call call)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    QObject *receiver = context->thread() == application->thread() ? application : context;
    return QMetaObject::invokeMethod(
        receiver,
        [guard = QPointer<QObject>(context), call = std::move(call)]() mutable {
            if (guard) {
                call(guard.data());
            }
        },
        Qt::QueuedConnection);
}

// Hands a finished future's outcome to `promise`: its result, its failure, or its cancellation.
template <typename T>
void settleFrom(QPromise<T> &promise, QFuture<T> done)
{
    try {
        done.waitForFinished(); // rethrows the failure
        if constexpr (std::is_void_v<T>) {
            if (done.isCanceled()) {
                promise.future().cancel();
            }
        } else if (done.resultCount() > 0) {
            promise.addResult(done.result());
        } else {
            promise.future().cancel();
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

} // namespace when_finished_detail

// The result of a finished future; rethrows its failure, and a future cancelled without one
// fails with "cancelled" (Qt's `result()` would read a result that is not there).
template <typename T>
T finishedResult(QFuture<T> done)
{
    done.waitForFinished(); // rethrows the failure
    if constexpr (std::is_void_v<T>) {
        if (done.isCanceled()) {
            throw std::runtime_error("cancelled");
        }
    } else {
        if (done.resultCount() == 0) {
            throw std::runtime_error("cancelled");
        }
        return done.result();
    }
}

// Calls `handler(future)` on `context`'s thread once `future` has finished, with a result or
// a failure, only while `context` lives; reading `future.result()` there rethrows the failure.
// A future cancelled without a failure calls nothing.
// A future that has finished already, asked for on `context`'s own thread, calls the handler
// at once; otherwise it is called from `context`'s event loop, once. What a handler throws goes
// nowhere, as with Qt's continuations. Asked for on another thread, the watch starts on
// `context`'s thread, and not at all when the context has gone by then.
template <typename T, typename Handler>
void whenFinished(QObject *context, QFuture<T> future, Handler &&handler)
{
    using Stored = std::decay_t<Handler>;
    if (!context) {
        return;
    }
    if (QThread::currentThread() == context->thread()) {
        when_finished_detail::watchAtHome(context, future, Stored(std::forward<Handler>(handler)));
        return;
    }
    when_finished_detail::handToContextThread(
        context, [future, handler = Stored(std::forward<Handler>(handler))](QObject *home) mutable {
            when_finished_detail::watchAtHome(home, future, std::move(handler));
        });
}

// Like `whenFinished`, and gives back a future of what `handler(future)` returns or throws;
// a handler that returns a future gives back that future's outcome once it has finished. The
// future given back is cancelled when `future` was cancelled without a failure or `context`
// is gone before it could be finished (a promise dropped unfinished cancels its future).
template <typename T, typename Handler>
auto continueOn(QObject *context, QFuture<T> future, Handler &&handler)
{
    using Returned = std::invoke_result_t<std::decay_t<Handler> &, QFuture<T>>;
    using Flat = when_finished_detail::IsFuture<Returned>;
    using Result = std::conditional_t<Flat::value, typename Flat::Value, Returned>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> result = promise->future();
    whenFinished(context, std::move(future),
        [context, promise, handler = std::forward<Handler>(handler)](QFuture<T> done) mutable {
            Q_UNUSED(context); // the chained form's only
            try {
                if constexpr (Flat::value) {
                    // Runs only while `context` lives, on its thread.
                    whenFinished(context, handler(done), [promise](Returned inner) {
                        when_finished_detail::settleFrom(*promise, inner);
                    });
                    return;
                } else if constexpr (std::is_void_v<Result>) {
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
                    next(finishedResult(done));
                }
            } catch (...) {
                failed(std::current_exception());
            }
        });
}

} // namespace korvane
