#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvane {

// Claims a continuation's one run. Qt 6.4 can run a continuation twice when it is added to a
// future that another thread is finishing at that very moment; the first run claims the call
// and any later one finds it taken. Copies share the claim; a moved-from one (Qt moves the
// callable into its first run) holds none and never claims.
class ContinuationClaim
{
public:
    bool claim() { return m_taken && !m_taken->exchange(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_taken = std::make_shared<std::atomic<bool>>(false);
};

namespace when_finished_detail {

// True when `context` lives on the application's thread, where a call from elsewhere is
// handed to the application object rather than to the context.
inline bool handsOverToApplication(const QObject *context)
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && context->thread() == application->thread();
}

// What `whenFinished` adds to the future: calls the handler at most once, however often Qt
// runs it (a named type rather than `whenFinished`'s own lambda so that tests can run it twice).
template <typename T, typename Stored>
class Continuation
{
public:
    Continuation(QObject *context, std::shared_ptr<Stored> handler)
        : m_guard(context)
        , m_handler(std::move(handler))
        , m_home(context->thread())
        , m_handOver(handsOverToApplication(context))
    {
    }

    void operator()(QFuture<T> done)
    {
        if (!m_claim.claim()) {
            return;
        }
        if (!m_handOver) {
            // Contexts of other threads have no object that outlives them there; Qt's
            // `then(context, …)` brings the call to the context's thread.
            (*m_handler)(done);
            return;
        }
        if (QThread::currentThread() == m_home) {
            call(m_guard, m_handler, done);
            return;
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application) {
            return; // the program is ending
        }
        QMetaObject::invokeMethod(
            application,
            [guard = m_guard, handler = m_handler, done] { call(guard, handler, done); },
            Qt::QueuedConnection);
    }

    bool handsOver() const { return m_handOver; }

private:
    static void call(
        const QPointer<QObject> &alive, const std::shared_ptr<Stored> &handler, QFuture<T> done)
    {
        if (!alive) {
            return;
        }
        try {
            (*handler)(done);
        } catch (...) {
        }
    }

    ContinuationClaim m_claim;
    QPointer<QObject> m_guard;
    std::shared_ptr<Stored> m_handler;
    QThread *m_home;
    bool m_handOver;
};

template <typename T, typename Handler>
auto continuation(QObject *context, Handler &&handler)
{
    using Stored = std::decay_t<Handler>;
    return Continuation<T, Stored>(
        context, std::make_shared<Stored>(std::forward<Handler>(handler)));
}

} // namespace when_finished_detail

// Calls `handler(future)` on `context`'s thread once `future` has finished, with a result or
// a failure, only while `context` lives; reading `future.result()` there rethrows the failure.
// A future that is finished already, or finishes on `context`'s own thread, calls the handler
// at once, as Qt's continuations do. What a handler throws goes nowhere, as with Qt's. The
// handler runs at most once, even where Qt would run the continuation twice.
//
// Qt's `then(context, …)` looks at the context on the thread that finishes the future, so a
// context deleted on its own thread at that very moment could still be sent the call, and
// the event loop would then hand it to a deleted object. Here a future finished elsewhere
// hands the call to the application object, which outlives every context, and the context is
// looked at only on its own thread.
template <typename T, typename Handler>
void whenFinished(QObject *context, QFuture<T> future, Handler &&handler)
{
    if (!context) {
        return;
    }
    auto call = when_finished_detail::continuation<T>(context, std::forward<Handler>(handler));
    if (call.handsOver()) {
        future.then(QtFuture::Launch::Sync, std::move(call));
    } else {
        future.then(context, std::move(call));
    }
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
