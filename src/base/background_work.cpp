#include "base/background_work.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#if defined(Q_OS_LINUX)
#include <latch>
#include <mutex>
#include <vector>

#include <unistd.h>
#endif

namespace korvane {

namespace {

std::atomic<QThreadPool *> s_pool{ nullptr };

// A step of background work may start more work for the UI thread, which may start more
// background work: a few rounds let such chains end; the bound keeps a chain that never ends
// from holding the program's end.
constexpr int kMaxDrainRounds = 16;

// Ends the pool's threads and waits until the system has ended them. A pool's threads are
// detached: `waitForDone` returns once each has left its loop, while it may still be running
// the destructors of what it kept per thread (Qt's, OpenSSL's, the program's own). On Linux
// each thread is made to show itself, all at once so that every one of them does, and is
// waited for until its entry under /proc/self/task is gone; elsewhere a thread's end is
// waited for whole already.
void endThreads(QThreadPool &pool)
{
#if defined(Q_OS_LINUX)
    const int count = pool.maxThreadCount();
    std::latch allThere(count);
    std::mutex guard;
    std::vector<pid_t> threads;
    for (int i = 0; i < count; ++i) {
        // Started as all background work is, so the thread sanitizer's run knows the hand-over.
        (void)QtConcurrent::run(&pool, [&] {
            {
                const std::lock_guard lock(guard);
                threads.push_back(gettid());
            }
            allThere.arrive_and_wait();
        });
    }
    pool.waitForDone();
    // The bound only keeps a thread stuck in its teardown from holding the program's end.
    const QDeadlineTimer deadline(5000);
    for (const pid_t thread : threads) {
        const QString entry = QStringLiteral("/proc/self/task/%1").arg(thread);
        while (QFileInfo::exists(entry) && !deadline.hasExpired()) {
            QThread::usleep(100);
        }
    }
#else
    pool.waitForDone();
#endif
}

} // namespace

BackgroundWork::BackgroundWork()
{
    // Threads stay until the pool's end, which waits for each of them: one that expired on its
    // own could still be in its teardown then.
    m_pool.setExpiryTimeout(-1);
    QThreadPool *expected = nullptr;
    const bool installed = s_pool.compare_exchange_strong(expected, &m_pool);
    Q_ASSERT(installed); // one per program
    Q_UNUSED(installed);
}

BackgroundWork::~BackgroundWork()
{
    finishBackgroundWork();
    endThreads(m_pool);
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
        // Not waitForDone: it also ends the threads, which then finish their teardown on their
        // own; the pool's end waits for that (endThreads). No thread is active only once the
        // queue is empty as well.
        while (pool->activeThreadCount() > 0) {
            QThread::msleep(1);
        }
        if (QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents();
        }
        if (pool->activeThreadCount() == 0) {
            return;
        }
    }
}

} // namespace korvane
