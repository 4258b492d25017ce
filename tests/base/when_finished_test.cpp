#include "base/async.h"
#include "base/when_finished.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace korvane::when_finished_test {

// A future finished on the context's own thread answers at once, as Qt's continuations do,
// failures included.
TEST(WhenFinished, OnTheContextsThreadTheHandlerRunsAtOnce)
{
    QObject context;
    QPromise<int> promise;
    promise.start();
    std::optional<int> seen;
    whenFinished(&context, promise.future(), [&](QFuture<int> done) { seen = done.result(); });
    EXPECT_FALSE(seen);
    promise.addResult(4);
    promise.finish();
    EXPECT_EQ(seen, 4);

    QPromise<int> failing;
    failing.start();
    failing.setException(std::make_exception_ptr(std::runtime_error("gone")));
    failing.finish();
    bool threw = false;
    whenFinished(&context, failing.future(), [&](QFuture<int> done) {
        try {
            done.result();
        } catch (const std::runtime_error &) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
}

// Finished on a worker, the handler waits for the context's event loop, and a context deleted
// before then is never called: the call waits on the application object, not on the context.
TEST(WhenFinished, FromAWorkerItArrivesOnTheContextsThreadOnlyWhileTheContextLives)
{
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    QPromise<int> keptPromise;
    QPromise<int> droppedPromise;
    keptPromise.start();
    droppedPromise.start();
    QThread *calledOn = nullptr;
    int delivered = 0;
    int droppedCalls = 0;
    deliverTo(kept.get(), keptPromise.future(), [&](int value) {
        calledOn = QThread::currentThread();
        delivered = value;
    });
    whenFinished(dropped.get(), droppedPromise.future(), [&](QFuture<int>) { ++droppedCalls; });
    std::thread worker([&] {
        keptPromise.addResult(9);
        keptPromise.finish();
        droppedPromise.addResult(1);
        droppedPromise.finish();
    });
    worker.join();
    EXPECT_EQ(delivered, 0);
    dropped.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 9);
    EXPECT_EQ(calledOn, QThread::currentThread());
    EXPECT_EQ(droppedCalls, 0);
}

// deliverTo hands over values only: a failed or cancelled future delivers nothing.
TEST(WhenFinished, DeliverToSkipsFailuresAndCancellations)
{
    QObject context;
    int calls = 0;
    QPromise<int> failing;
    failing.start();
    failing.setException(std::make_exception_ptr(std::runtime_error("gone")));
    failing.finish();
    deliverTo(&context, failing.future(), [&](int) { ++calls; });
    QPromise<int> cancelled;
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    deliverTo(&context, cancelled.future(), [&](int) { ++calls; });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace korvane::when_finished_test
