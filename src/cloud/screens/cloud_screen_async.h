#pragma once

#include "base/when_finished.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QUnhandledException>

#include <exception>
#include <type_traits>

namespace korvane {

// Calls `onValue` (with the value, or with nothing for a void future) or `onFailure` (with the
// failure, unwrapped from QtConcurrent's wrapper) on `context`'s thread once `future` has
// finished, only while `context` lives. Nothing a handler throws escapes the event loop.
template <typename T, typename OnValue, typename OnFailure>
void whenCloudStepDone(QObject *context, QFuture<T> future, OnValue onValue, OnFailure onFailure)
{
    whenFinished(context, std::move(future),
        [onValue = std::move(onValue), onFailure = std::move(onFailure)](QFuture<T> done) mutable {
            std::exception_ptr failure;
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                    onValue();
                } else {
                    T value = done.result();
                    onValue(std::move(value));
                }
                return;
            } catch (const QUnhandledException &wrapped) {
                failure = wrapped.exception() ? wrapped.exception() : std::current_exception();
            } catch (...) {
                failure = std::current_exception();
            }
            try {
                onFailure(failure);
            } catch (...) {
            }
        });
}

// A step that has already ended, for an action the opener did not give.
inline QFuture<void> endedCloudStep()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace korvane
