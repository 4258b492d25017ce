#pragma once

#include "base/when_finished.h"
#include "shell/page/page_liveness.h"

#include <QCoreApplication>
#include <QFuture>
#include <QUnhandledException>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace korvane {

// One wait of a page operation of several steps: `done` gets the value, `failed` the failure.
// Both run on the UI thread and always on a later turn of the event loop. They run even after
// the page has gone, since a step may hold something that must still be freed (an opened
// package); each asks `guard` itself before it touches the page.
template <typename T>
void continueStep(QFuture<T> future,
    std::function<void(std::conditional_t<std::is_void_v<T>, std::monostate, T>)> done,
    std::function<void(std::exception_ptr)> failed)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto step = [done = std::move(done), failed = std::move(failed)](QFuture<T> finished) {
        std::optional<Value> value;
        try {
            if constexpr (std::is_void_v<T>) {
                finished.waitForFinished();
                value.emplace();
            } else {
                value.emplace(finishedResult(finished));
            }
        } catch (const QUnhandledException &wrapped) {
            // Background work hands its failure over wrapped; the page words the original.
            failed(wrapped.exception() ? wrapped.exception() : std::current_exception());
            return;
        } catch (...) {
            failed(std::current_exception());
            return;
        }
        done(std::move(*value));
    };
    // The watch starts from the event loop, so that even a future finished already is told on
    // a later turn.
    QObject *application = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        application,
        [application, future, step = std::move(step)]() mutable {
            whenFinished(application, future, std::move(step));
        },
        Qt::QueuedConnection);
}

} // namespace korvane
