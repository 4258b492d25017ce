#pragma once

#include "base/when_finished.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korvane {

// A promise that several callbacks may share; the first result or failure wins and later
// ones are ignored, so a time-out and a late answer cannot both finish one call.
template <typename T>
class SharedPromise
{
public:
    SharedPromise()
        : m_state(std::make_shared<State>())
    {
        m_state->promise.start();
    }

    QFuture<T> future() const { return m_state->promise.future(); }
    bool isFinished() const { return m_state->finished; }

    template <typename... Value>
    void resolve(Value &&...value) const
    {
        if (m_state->finished) {
            return;
        }
        m_state->finished = true;
        if constexpr (sizeof...(Value) > 0) {
            m_state->promise.addResult(std::forward<Value>(value)...);
        }
        m_state->promise.finish();
    }

    void fail(std::exception_ptr failure) const
    {
        if (m_state->finished) {
            return;
        }
        m_state->finished = true;
        m_state->promise.setException(failure);
        m_state->promise.finish();
    }

    template <typename E>
    void fail(const E &failure) const
    {
        fail(std::make_exception_ptr(failure));
    }

private:
    struct State
    {
        QPromise<T> promise;
        bool finished = false;
    };
    std::shared_ptr<State> m_state;
};

// A future that has already failed.
template <typename T, typename E>
QFuture<T> failedFuture(const E &failure)
{
    SharedPromise<T> promise;
    promise.fail(failure);
    return promise.future();
}

template <typename T>
QFuture<T> failedFuture(std::exception_ptr failure)
{
    SharedPromise<T> promise;
    promise.fail(failure);
    return promise.future();
}

// One running operation that several callers wait for. Qt runs only the last continuation
// attached to a QFuture, so the source gets exactly one, here, and every caller of `follow`
// gets a future of its own, finished with the source's result or failure. `onFinished` runs
// once the source has ended and its waiters have been told (on `context`'s thread, or on the
// thread that finished the source when `context` is null). Copies share one state.
template <typename T>
class SharedFutureResult
{
public:
    SharedFutureResult(QObject *context, QFuture<T> source, std::function<void()> onFinished = {})
        : m_state(std::make_shared<State>())
    {
        m_state->source = source;
        auto finish = [state = m_state, onFinished = std::move(onFinished)](QFuture<T>) {
            QList<SharedPromise<T>> waiters;
            {
                QMutexLocker locker(&state->mutex);
                state->done = true;
                waiters.swap(state->waiters);
            }
            for (const SharedPromise<T> &waiter : waiters) {
                forward(state->source, waiter);
            }
            if (onFinished) {
                onFinished();
            }
        };
        if (context) {
            whenFinished(context, source, std::move(finish));
        } else {
            // Claimed, so that a second run of the continuation (Qt 6.4, see whenFinished)
            // cannot call `onFinished` again.
            source.then(QtFuture::Launch::Sync,
                [claim = ContinuationClaim(), finish = std::move(finish)](QFuture<T> done) mutable {
                    if (claim.claim()) {
                        finish(done);
                    }
                });
        }
    }

    // The source itself; for a look at its state, never for a continuation.
    QFuture<T> source() const { return m_state->source; }

    QFuture<T> follow() const
    {
        SharedPromise<T> waiter;
        {
            QMutexLocker locker(&m_state->mutex);
            if (!m_state->done) {
                m_state->waiters.append(waiter);
                return waiter.future();
            }
        }
        forward(m_state->source, waiter);
        return waiter.future();
    }

private:
    struct State
    {
        QMutex mutex;
        QFuture<T> source;
        QList<SharedPromise<T>> waiters;
        bool done = false;
    };

    static void forward(QFuture<T> source, const SharedPromise<T> &waiter)
    {
        try {
            source.waitForFinished(); // rethrows the failure
            if constexpr (std::is_void_v<T>) {
                waiter.resolve();
            } else if (source.resultCount() > 0) {
                waiter.resolve(source.result());
            } else {
                waiter.fail(std::make_exception_ptr(std::runtime_error("cancelled")));
            }
        } catch (...) {
            waiter.fail(std::current_exception());
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace korvane
