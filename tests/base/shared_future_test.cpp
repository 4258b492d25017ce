#include "base/shared_future.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvane::shared_future_test {

// Qt keeps one continuation per future: a second `then` on one future silently replaces the
// first. Every follower must still be answered, with the result or with the failure.
TEST(SharedFutureResult, EveryFollowerWithAContinuationIsAnswered)
{
    QPromise<int> source;
    source.start();
    const SharedFutureResult<int> shared(nullptr, source.future());
    int answered = 0;
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        shared.follow().then(QtFuture::Launch::Sync, [&](int value) {
            ++answered;
            total += value;
        });
    }
    source.addResult(7);
    source.finish();
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(total, 21);
    // A follower that comes after the end gets the same result at once.
    EXPECT_EQ(shared.follow().result(), 7);
}

TEST(SharedFutureResult, AFailureReachesEveryFollowerAndFinishedRunsOnce)
{
    QPromise<void> source;
    source.start();
    int finished = 0;
    const SharedFutureResult<void> shared(nullptr, source.future(), [&] { ++finished; });
    QFuture<void> first = shared.follow();
    QFuture<void> second = shared.follow();
    source.setException(std::make_exception_ptr(std::runtime_error("gone")));
    source.finish();
    EXPECT_THROW(first.waitForFinished(), std::runtime_error);
    EXPECT_THROW(second.waitForFinished(), std::runtime_error);
    EXPECT_EQ(finished, 1);
}

} // namespace korvane::shared_future_test
