#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <stdexcept>

namespace korvane::testing {

// Runs the event loop until `future` has finished and gives its result, rethrowing its
// failure. Fakes answer at once, so the limit only stops a test that would hang.
template <typename T>
T await(QFuture<T> future)
{
    QDeadlineTimer limit(10000);
    while (!future.isFinished() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!future.isFinished()) {
        throw std::runtime_error("the future did not finish");
    }
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// Lets queued continuations run.
inline void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
    }
}

} // namespace korvane::testing
