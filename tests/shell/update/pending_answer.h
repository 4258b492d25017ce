#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace korvane::testing {

// An asynchronous answer that the test gives when it likes; each start begins a new one.
template <typename T>
struct PendingAnswer
{
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    int started = 0;

    QFuture<T> start()
    {
        ++started;
        promise = std::make_shared<QPromise<T>>();
        promise->start();
        return promise->future();
    }
    void answer(const T &value)
    {
        promise->addResult(value);
        promise->finish();
    }
    void fail()
    {
        promise->setException(std::make_exception_ptr(std::runtime_error("failed")));
        promise->finish();
    }
};

} // namespace korvane::testing
