#include "base/mutation_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

} // namespace korvane::mutation_queue_test
