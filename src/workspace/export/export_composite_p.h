/*
 * Defines the template that wraps an existing exception in a future which is finished from the
 * start.
 */
#pragma once

#include <QPromise>

namespace korvane {

template <typename T>
QFuture<T> failedExportFuture(std::exception_ptr failure)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(failure);
    promise.finish();
    return future;
}

} // namespace korvane
