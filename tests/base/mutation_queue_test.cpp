#include "base/mutation_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane::mutation_queue_test {

// Many callers at once: every mutation runs once, one at a time, in the order each caller
// queued it, and a failure reaches only its own caller while the chain goes on.
TEST(MutationQueue, RunsEachMutationOnceAndInTurnThroughFailures)
{
    std::vector<QFuture<int>> results;
    std::vector<int> order;
    std::atomic_int running = 0;
    std::atomic_bool overlapped = false;
    {
        MutationQueue queue;
        for (int i = 0; i < 2000; ++i) {
            results.push_back(queue.enqueue([&, i] {
                if (running.fetch_add(1) != 0) {
                    overlapped = true;
                }
                order.push_back(i);
                running.fetch_sub(1);
                if (i % 7 == 3) {
                    throw std::runtime_error("refused");
                }
                return i * 2;
            }));
            if (i % 100 == 0) {
                // Lets the worker run dry now and then, so the next mutation starts it again.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    } // the queue waits for what was queued

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(order[size_t(i)], i);
        ASSERT_TRUE(results[size_t(i)].isFinished());
        if (i % 7 == 3) {
            EXPECT_THROW(results[size_t(i)].waitForFinished(), std::runtime_error);
        } else {
            EXPECT_EQ(results[size_t(i)].result(), i * 2);
        }
    }
}

TEST(MutationQueue, WaitForIdleWaitsForTheWorkQueuedSoFar)
{
    MutationQueue queue;
    std::atomic_int done = 0;
    for (int i = 0; i < 3; ++i) {
        (void)queue.enqueue([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++done;
        });
    }
    queue.waitForIdle();
    EXPECT_EQ(done.load(), 3);
    queue.waitForIdle(); // nothing queued: returns at once
}

// A queue that leaves its work running goes at once, even on its own worker when a job lets go
// of its owner's last reference (a waiting queue would wait there for ever), and what was
// queued still runs to its end, in turn.
TEST(MutationQueue, AQueueLeavingItsWorkRunningGoesAtOnceAnywhere)
{
    constexpr auto leave = MutationQueue::OnDestruction::leaveWorkRunning;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    auto queue = std::make_unique<MutationQueue>(leave);
    (void)queue->enqueue([released] { released.wait(); });
    const QFuture<int> after = queue->enqueue([] { return 7; });
    queue.reset(); // the first job still waits
    EXPECT_FALSE(after.isFinished());
    release.set_value();
    EXPECT_EQ(after.result(), 7);

    struct Owner
    {
        MutationQueue queue{ MutationQueue::OnDestruction::leaveWorkRunning };
    };
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    auto owner = std::make_shared<Owner>();
    (void)owner->queue.enqueue([started] { started.wait(); });
    std::atomic_bool ownerGoneOnWorker = false;
    QFuture<void> lettingGo = owner->queue.enqueue([held = owner, &ownerGoneOnWorker]() mutable {
        held.reset(); // the last reference: the owner and its queue go here
        ownerGoneOnWorker = true;
    });
    const QFuture<int> next = owner->queue.enqueue([] { return 8; });
    owner.reset();
    start.set_value();
    lettingGo.waitForFinished();
    EXPECT_TRUE(ownerGoneOnWorker.load());
    EXPECT_EQ(next.result(), 8);
}

} // namespace korvane::mutation_queue_test
