#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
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

// Calls `handler(future)` on `context`'s thread once `future` has finished, with a result or
// a failure; reading `future.result()` there rethrows the failure.
template <typename T, typename Handler>
void whenFinished(QObject *context, QFuture<T> future, Handler &&handler)
{
    future.then(context, [handler = std::forward<Handler>(handler)](QFuture<T> done) mutable {
        handler(done);
    });
}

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

} // namespace korvane
