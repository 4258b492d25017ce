#pragma once

#include "support/event_waits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <stdexcept>

namespace korvane::testing {

// Runs the event loop until `future` has finished and gives its result, rethrowing its
// failure. Fakes answer at once, so the limit only stops a test that would hang; it leaves room
// for work on large inputs under the sanitizers on a busy machine.
template <typename T>
T await(QFuture<T> future)
{
    QDeadlineTimer limit(60000);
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

} // namespace korvane::testing
