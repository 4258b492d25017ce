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

// Qt 6.4 can run a continuation twice when it is added while another thread finishes the
// future: the handler still runs once, whether the second run comes on the context's thread,
// from a worker, for a context of another thread, or from a copy; a moved-from one does nothing.
TEST(WhenFinished, TheHandlerRunsOnceHoweverOftenQtRunsTheContinuation)
{
    QPromise<int> promise;
    promise.start();
    promise.addResult(5);
    promise.finish();
    const QFuture<int> done = promise.future();
    QObject context;

    int calls = 0;
    auto onHome = when_finished_detail::continuation<int>(&context, [&](QFuture<int> finished) {
        EXPECT_EQ(finished.result(), 5);
        ++calls;
    });
    ASSERT_TRUE(onHome.handsOver());
    auto copy = onHome;
    onHome(done);
    onHome(done);
    copy(done);
    EXPECT_EQ(calls, 1);
    auto moved = std::move(copy);
    copy(done); // moved from: holds no claim
    moved(done);
    EXPECT_EQ(calls, 1);

    int fromWorker = 0;
    auto handedOver =
        when_finished_detail::continuation<int>(&context, [&](QFuture<int>) { ++fromWorker; });
    std::thread worker([&] {
        handedOver(done);
        handedOver(done);
    });
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fromWorker, 1);

    int onOtherThread = 0;
    std::thread other([&] {
        QObject elsewhere; // lives on this thread, not the application's
        auto direct = when_finished_detail::continuation<int>(
            &elsewhere, [&](QFuture<int>) { ++onOtherThread; });
        EXPECT_FALSE(direct.handsOver());
        direct(done);
        direct(done);
    });
    other.join();
    EXPECT_EQ(onOtherThread, 1);
}

} // namespace korvane::when_finished_test
