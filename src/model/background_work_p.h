#pragma once

#include "base/background_work.h"

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

namespace korvane {

// Runs `work` on the background pool. The future fails with exactly what `work` threw:
// QtConcurrent::run would wrap anything that is not a QException in QUnhandledException.
template <typename T, typename Work>
QFuture<T> runWork(Work work)
{
    return QtConcurrent::run(backgroundPool(), [work = std::move(work)](QPromise<T> &promise) {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                promise.addResult(work());
            }
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace korvane
