#include "base/async.h"
#include "base/when_finished.h"

#include "support/event_waits.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane::when_finished_test {

// A future that has finished answers at once on the context's thread, failures included; one
// that finishes later, even on that thread, answers from its event loop, once.
TEST(WhenFinished, AFinishedFutureAnswersAtOnceALaterEndFromTheEventLoop)
{
    QObject context;
    QPromise<int> promise;
    promise.start();
    std::optional<int> seen;
    int calls = 0;
    whenFinished(&context, promise.future(), [&](QFuture<int> done) {
        seen = done.result();
        ++calls;
    });
    promise.addResult(4);
    promise.finish();
    EXPECT_FALSE(seen);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, 4);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 1);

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
// before then is never called.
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

// Asked for on a worker, the watch starts on the context's thread; a context that has gone by
// then is never called.
TEST(WhenFinished, AskedForOnAWorkerItStillAnswersOnTheContextsThread)
{
    QObject kept;
    auto dropped = std::make_unique<QObject>();
    QThread *calledOn = nullptr;
    int droppedCalls = 0;
    std::thread worker([&] {
        whenFinished(&kept, QtFuture::makeReadyFuture(3),
            [&](QFuture<int>) { calledOn = QThread::currentThread(); });
        whenFinished(
            dropped.get(), QtFuture::makeReadyFuture(3), [&](QFuture<int>) { ++droppedCalls; });
    });
    worker.join();
    dropped.reset();
    QCoreApplication::sendPostedEvents();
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

// A future cancelled without a failure holds nothing to read: as with Qt's own continuations it
// reaches no handler, before or after it finishes, and continueOn's future is cancelled too. A
// failure still reaches the handler, which may read it.
TEST(WhenFinished, ACancelledFutureReachesNoHandlerAndAFailureDoes)
{
    QObject context;
    QPromise<int> early;
    early.start();
    early.future().cancel();
    early.finish();
    QPromise<int> late;
    late.start();
    int calls = 0;
    int failures = 0;
    QList<QFuture<int>> continued;
    for (const QFuture<int> &future : { early.future(), late.future() }) {
        whenFinished(&context, future, [&](QFuture<int> done) { calls += done.result(); });
        continued.append(
            continueOn(&context, future, [](QFuture<int> done) { return done.result(); }));
        whenSucceeded(
            &context, future, [&](int value) { calls += value; },
            [&](std::exception_ptr) { ++failures; });
    }
    late.future().cancel();
    late.finish();
    testing::settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(failures, 0);
    for (const QFuture<int> &future : continued) {
        EXPECT_TRUE(future.isFinished() && future.isCanceled());
    }

    QPromise<int> failing;
    failing.start();
    failing.setException(std::make_exception_ptr(std::runtime_error("gone")));
    failing.finish();
    whenSucceeded(
        &context, failing.future(), [&](int) { ++calls; }, [&](std::exception_ptr) { ++failures; });
    QFuture<int> failed =
        continueOn(&context, failing.future(), [](QFuture<int> done) { return done.result(); });
    EXPECT_EQ(failures, 1);
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
}

// The fault Qt 6.4's `then` has: a continuation added while a worker finishes the future can
// start twice. Here every watch is added at the moment a worker finishes its future, a few
// thousand times: each handler runs exactly once, and what it throws stays inside.
TEST(WhenFinished, AWatchAddedWhileAWorkerFinishesTheFutureAnswersOnce)
{
    constexpr int kRounds = 200;
    constexpr int kFuturesPerRound = 16;
    QObject context;
    std::vector<int> calls(size_t(kRounds * kFuturesPerRound), 0);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QPromise<int>>> promises;
        for (int i = 0; i < kFuturesPerRound; ++i) {
            promises.push_back(std::make_unique<QPromise<int>>());
            promises.back()->start();
        }
        std::atomic_bool go = false;
        std::thread finisher([&] {
            while (!go.load()) { }
            for (int i = 0; i < kFuturesPerRound; ++i) {
                promises[size_t(i)]->addResult(i);
                promises[size_t(i)]->finish();
            }
        });
        go = true;
        for (int i = 0; i < kFuturesPerRound; ++i) {
            const size_t index = size_t(round * kFuturesPerRound + i);
            whenFinished(
                &context, promises[size_t(i)]->future(), [&calls, index, i](QFuture<int> done) {
                    EXPECT_EQ(done.result(), i);
                    ++calls[index];
                    throw std::runtime_error("stays inside");
                });
        }
        finisher.join();
    }
    QCoreApplication::sendPostedEvents();
    for (size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i], 1) << "watch " << i;
    }
}

// continueOn gives the handler's result, or its failure; a handler that returns a future gives
// that future's outcome; a context that goes first cancels the future given back.
TEST(WhenFinished, ContinueOnGivesTheHandlersOutcomeAndWaitsForAFutureItReturns)
{
    QObject context;
    QFuture<int> doubled = continueOn(&context, runInBackground([] { return 20; }),
        [](QFuture<int> done) { return done.result() * 2; });
    QFuture<int> failed = continueOn(&context, QtFuture::makeReadyFuture(1),
        [](QFuture<int>) -> int { throw std::runtime_error("refused"); });
    QFuture<QString> chained =
        continueOn(&context, runInBackground([] { return 7; }), [](QFuture<int> done) {
            const int value = done.result();
            return runInBackground([value] { return QString::number(value); });
        });
    ASSERT_TRUE(testing::waitFor(doubled));
    ASSERT_TRUE(testing::waitFor(chained));
    EXPECT_EQ(doubled.result(), 40);
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
    EXPECT_EQ(chained.result(), QStringLiteral("7"));

    auto gone = std::make_unique<QObject>();
    QPromise<int> never;
    never.start();
    QFuture<int> dropped =
        continueOn(gone.get(), never.future(), [](QFuture<int> done) { return done.result(); });
    gone.reset();
    EXPECT_TRUE(dropped.isFinished());
    EXPECT_TRUE(dropped.isCanceled());
}

} // namespace korvane::when_finished_test
