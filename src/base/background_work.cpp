#include "base/background_work.h"

#include <QCoreApplication>

#include <atomic>

namespace korvane {

namespace {

std::atomic<QThreadPool *> s_pool{ nullptr };

// A step of background work may start more work for the UI thread, which may start more
// background work: a few rounds let such chains end; the bound keeps a chain that never ends
// from holding the program's end.
constexpr int kMaxDrainRounds = 16;

} // namespace

BackgroundWork::BackgroundWork()
{
    QThreadPool *expected = nullptr;
    const bool installed = s_pool.compare_exchange_strong(expected, &m_pool);
    Q_ASSERT(installed); // one per program
    Q_UNUSED(installed);
}

BackgroundWork::~BackgroundWork()
{
    finishBackgroundWork();
    QThreadPool *expected = &m_pool;
    s_pool.compare_exchange_strong(expected, nullptr);
    // Work queued in between still runs: the pool's destructor waits for it and its threads.
}

QThreadPool *backgroundPool()
{
    QThreadPool *pool = s_pool.load();
    return pool ? pool : QThreadPool::globalInstance();
}

void finishBackgroundWork()
{
    QThreadPool *pool = backgroundPool();
    for (int round = 0; round < kMaxDrainRounds; ++round) {
        // Without a time limit, waitForDone also ends the pool's threads.
        pool->waitForDone();
        if (QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents();
        }
        if (pool->activeThreadCount() == 0) {
            return;
        }
    }
}

} // namespace korvane
