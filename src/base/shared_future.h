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
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korvane {

// A promise that several callbacks may share, on any threads; the first result or failure
// wins and later ones are ignored, so a time-out and a late answer cannot both finish one call.
// `follow` gives each of several waiters a future of its own, finished by whoever finishes the
// promise: no continuation is involved, so a waiter may add its own.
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
    // True for copies of one promise.
    bool operator==(const SharedPromise &other) const { return m_state == other.m_state; }
    bool isFinished() const
    {
        QMutexLocker locker(&m_state->mutex);
        return m_state->finished;
    }

    // A future of its own, finished with this promise's outcome (at once when it has one).
    QFuture<T> follow() const
    {
        SharedPromise<T> waiter;
        {
            QMutexLocker locker(&m_state->mutex);
            if (!m_state->finished) {
                m_state->waiters.append(waiter);
                return waiter.future();
            }
        }
        waiter.settleFrom(future());
        return waiter.future();
    }

    template <typename... Value>
    void resolve(Value &&...value) const
    {
        const std::optional<QList<SharedPromise<T>>> waiters = claim();
        if (!waiters) {
            return;
        }
        if constexpr (sizeof...(Value) > 0) {
            m_state->promise.addResult(std::forward<Value>(value)...);
        }
        m_state->promise.finish();
        for (const SharedPromise<T> &waiter : *waiters) {
            waiter.settleFrom(future());
        }
    }

    void fail(std::exception_ptr failure) const
    {
        const std::optional<QList<SharedPromise<T>>> waiters = claim();
        if (!waiters) {
            return;
        }
        m_state->promise.setException(failure);
        m_state->promise.finish();
        for (const SharedPromise<T> &waiter : *waiters) {
            waiter.fail(failure);
        }
    }

    template <typename E>
    void fail(const E &failure) const
    {
        fail(std::make_exception_ptr(failure));
    }

    // Finishes with the outcome of `done`, which has finished: its result or failure; a
    // cancelled future without either fails with "cancelled".
    void settleFrom(QFuture<T> done) const
    {
        try {
            done.waitForFinished(); // rethrows the failure
            if constexpr (std::is_void_v<T>) {
                resolve();
            } else if (done.resultCount() > 0) {
                resolve(done.result());
            } else {
                fail(std::make_exception_ptr(std::runtime_error("cancelled")));
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

private:
    // Claims the one finish and takes the waiters, or nothing when another finish came first.
    // The promise itself is finished outside the lock: the continuations it runs may come back
    // to this promise.
    std::optional<QList<SharedPromise<T>>> claim() const
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->finished) {
            return std::nullopt;
        }
        m_state->finished = true;
        return std::exchange(m_state->waiters, {});
    }

    struct State
    {
        QMutex mutex;
        QPromise<T> promise;
        QList<SharedPromise<T>> waiters;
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

// One running operation that several callers wait for, watched on `context`'s thread. Each
// caller of `follow` gets a future of its own, finished with the source's result or failure,
// so that a caller may add a continuation of its own on its thread. `onFinished` runs on
// `context`'s thread once the source has ended and its waiters have been told. Copies share
// one state. Where the source is a promise of the caller's own, `SharedPromise::follow` does
// the same without a context.
template <typename T>
class SharedFutureResult
{
public:
    SharedFutureResult(QObject *context, QFuture<T> source, std::function<void()> onFinished = {})
        : m_source(source)
    {
        Q_ASSERT(context);
        whenFinished(context, source,
            [ended = m_ended, onFinished = std::move(onFinished)](QFuture<T> done) {
                ended.settleFrom(done);
                if (onFinished) {
                    onFinished();
                }
            });
    }

    // The source itself; for a look at its state, never for a continuation.
    QFuture<T> source() const { return m_source; }

    QFuture<T> follow() const { return m_ended.follow(); }

private:
    QFuture<T> m_source;
    SharedPromise<T> m_ended;
};

} // namespace korvane
