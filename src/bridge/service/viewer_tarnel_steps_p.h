#pragma once

// The steps of the link's actions on the UI thread: each waits for the one before, and a
// failure anywhere ends the chain with it.
#include "base/service_failures.h"
#include "base/when_finished.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace korvane::tarnel_steps {

template <typename T>
QFuture<T> failed(std::exception_ptr failure)
{
    return QtFuture::makeExceptionalFuture<T>(std::move(failure));
}

// Rethrows the failure of a finished `done`, or fails when it was cancelled without a result.
template <typename T>
void requireOutcome(QFuture<T> &done)
{
    done.waitForFinished(); // a failure rethrows here
    if (done.isCanceled() && (std::is_void_v<T> || done.resultCount() == 0)) {
        throw StateFailure(QStringLiteral("The step was cancelled."));
    }
}

// Moves the outcome of `done` into `promise` and finishes it.
template <typename U>
void settle(QPromise<U> &promise, QFuture<U> done)
{
    try {
        requireOutcome(done);
        if constexpr (!std::is_void_v<U>) {
            promise.addResult(done.result());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// What a future gives.
template <typename Future>
struct FutureValue;
template <typename U>
struct FutureValue<QFuture<U>>
{
    using type = U;
};

// The future a step returns after a step ending with a T.
template <typename T, typename Next>
struct Following
{
    using type = std::invoke_result_t<Next &, const T &>;
};
template <typename Next>
struct Following<void, Next>
{
    using type = std::invoke_result_t<Next &>;
};

// Runs `next` with the result of `future` (with nothing for a void one) on `context`'s
// thread and gives back the future `next` returns; what either raises fails the result.
template <typename T, typename Next>
auto chain(QObject *context, QFuture<T> future, Next next)
{
    using Following = typename tarnel_steps::Following<T, Next>::type;
    using U = typename FutureValue<Following>::type;
    auto promise = std::make_shared<QPromise<U>>();
    promise->start();
    Following result = promise->future();
    whenFinished(context, std::move(future),
        [context, promise, next = std::move(next)](QFuture<T> done) mutable {
            Following following;
            try {
                requireOutcome(done);
                if constexpr (std::is_void_v<T>) {
                    following = next();
                } else {
                    following = next(done.result());
                }
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            whenFinished(context, following,
                [promise](Following ended) { settle(*promise, std::move(ended)); });
        });
    return result;
}

// Runs `next` at once and gives back its future; what it throws fails that future.
template <typename Next>
auto start(Next next) -> std::invoke_result_t<Next &>
{
    using Following = std::invoke_result_t<Next &>;
    try {
        return next();
    } catch (...) {
        return failed<typename FutureValue<Following>::type>(std::current_exception());
    }
}

// Once `future` ended, whatever its outcome, waits for `cleanup` (whose own failure is
// ignored) and then passes the outcome on.
template <typename T>
QFuture<T> always(QObject *context, QFuture<T> future, std::function<QFuture<void>()> cleanup)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> result = promise->future();
    whenFinished(context, std::move(future),
        [context, promise, cleanup = std::move(cleanup)](QFuture<T> done) {
            QFuture<void> cleaned;
            try {
                cleaned = cleanup();
            } catch (...) {
                cleaned = QtFuture::makeReadyFuture();
            }
            whenFinished(
                context, cleaned, [promise, done](QFuture<void>) { settle(*promise, done); });
        });
    return result;
}

} // namespace korvane::tarnel_steps
