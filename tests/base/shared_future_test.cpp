#include "base/shared_future.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane::shared_future_test {

// Qt keeps one continuation per future: a second `then` on one future silently replaces the
// first. Every follower has a future of its own, so each continuation of its own is answered,
// with the result or with the failure.
TEST(SharedFutureResult, EveryFollowerWithAContinuationIsAnswered)
{
    QObject context;
    QPromise<int> source;
    source.start();
    const SharedFutureResult<int> shared(&context, source.future());
    int answered = 0;
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        // The followers finish on this thread: a `then` on them is safe.
        shared.follow().then(QtFuture::Launch::Sync, [&](int value) {
            ++answered;
            total += value;
        });
    }
    source.addResult(7);
    source.finish();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(total, 21);
    // A follower that comes after the end gets the same result at once.
    EXPECT_EQ(shared.follow().result(), 7);
}

TEST(SharedFutureResult, AFailureReachesEveryFollowerAndFinishedRunsOnce)
{
    QObject context;
    QPromise<void> source;
    source.start();
    int finished = 0;
    const SharedFutureResult<void> shared(&context, source.future(), [&] { ++finished; });
    QFuture<void> first = shared.follow();
    QFuture<void> second = shared.follow();
    source.setException(std::make_exception_ptr(std::runtime_error("gone")));
    source.finish();
    QCoreApplication::sendPostedEvents();
    EXPECT_THROW(first.waitForFinished(), std::runtime_error);
    EXPECT_THROW(second.waitForFinished(), std::runtime_error);
    EXPECT_EQ(finished, 1);
}

// Followers of a shared promise are answered by whoever finishes it, on any thread, also when
// they come at the very moment it finishes; the first finish wins.
TEST(SharedPromise, FollowersComingWhileAWorkerFinishesAreAllAnswered)
{
    for (int round = 0; round < 200; ++round) {
        SharedPromise<int> promise;
        std::vector<QFuture<int>> followers;
        std::thread finisher([promise, round] {
            promise.resolve(round);
            promise.fail(std::make_exception_ptr(std::runtime_error("late")));
        });
        for (int i = 0; i < 8; ++i) {
            followers.push_back(promise.follow());
        }
        finisher.join();
        for (const QFuture<int> &follower : followers) {
            ASSERT_TRUE(follower.isFinished());
            ASSERT_EQ(follower.result(), round);
        }
    }

    SharedPromise<void> failing;
    QFuture<void> before = failing.follow();
    failing.fail(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_THROW(before.waitForFinished(), std::runtime_error);
    EXPECT_THROW(failing.follow().waitForFinished(), std::runtime_error);
}

} // namespace korvane::shared_future_test
