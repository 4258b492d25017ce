/*
 * Drives the store's queue of photo extractions by hand, without touching real files. ManualTasks
 * registers tasks whose promises stay open until a test finishes them, and records the order in
 * which the store starts them. From that order the tests read the limit of two running tasks, the
 * priority of ensure over preload, and what release does to waiting and running work. The store is
 * reached through static calls and shared by the tests, so each ManualTasks releases its owner
 * when destroyed.
 */
#include "model/viewer_source_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include <map>
#include <memory>

namespace korvane {
namespace {

template <typename T>
void waitFor(const QFuture<T> &future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
}

// Runs a fixed five rounds because handling one event can post another; unlike waitFor it has no
// future to watch.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Blocks until the future is done and turns its outcome into text, with an empty string for
// success. Call it on futures that finish without this thread's event loop, or it never returns.
QString failureOf(QFuture<void> future)
{
    try {
        future.waitForFinished();
        return QString();
    } catch (const Failure &failure) {
        return failure.message();
    }
}

// Photo tasks whose extractions the test finishes by hand, recording the start order.
class ManualTasks
{
public:
    explicit ManualTasks(QString owner)
        : m_owner(std::move(owner))
    {
    }
    // Open promises are finished before the release, because release waits for running tasks and
    // would otherwise never complete.
    ~ManualTasks()
    {
        for (auto &[path, promise] : m_running) {
            promise->finish();
        }
        waitFor(ViewerSourceStore::release(m_owner));
    }

    QString add(const QString &name)
    {
        const QString path = m_owner + u'/' + name;
        // The store calls this when it gives the task a slot, not at registration, so started
        // reflects the real start order.
        ViewerSourceStore::registerTask(path, m_owner, [this, path] {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            m_running[path] = promise;
            started << path;
            return promise->future();
        });
        return path;
    }
    void finish(const QString &path, bool fail = false)
    {
        auto promise = m_running.at(path);
        // Taken out of the map first, so the destructor does not finish the same promise again.
        m_running.erase(path);
        if (fail) {
            // The exception has to be stored before finish(), since a finished promise accepts no
            // more outcomes.
            promise->setException(
                std::make_exception_ptr(Failure(QStringLiteral("extraction failed"))));
        }
        promise->finish();
        settle();
    }

    QStringList started;

private:
    QString m_owner;
    std::map<QString, std::shared_ptr<QPromise<void>>> m_running;
};

TEST(ViewerSourceStore, EnsureWithoutATaskCompletesAtOnce)
{
    const QFuture<void> ready = ViewerSourceStore::ensure(QStringLiteral("/nowhere/source-0.jpg"));
    EXPECT_TRUE(ready.isFinished());
    EXPECT_EQ(failureOf(ready), QString());
}

// Trace with paths 0 to 9: 0 and 1 fill the slots, then 7, 8 and 9 are asked for. Finishing 0
// starts 9, finishing 9 starts 8, finishing 1 starts 7, and finishing 8 returns to the preload
// order with 2.
TEST(ViewerSourceStore, PreloadRunsTwoInOrderAndEnsureJumpsTheQueue)
{
    ManualTasks tasks(QStringLiteral("/tmp/korvane-viewer-order"));
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << tasks.add(QStringLiteral("source-%1.jpg").arg(i));
    }
    ViewerSourceStore::preload(paths);
    EXPECT_EQ(tasks.started, (QStringList{ paths[0], paths[1] }));
    EXPECT_EQ(ViewerSourceStore::runningCount(), 2);

    // Three photos asked for while both slots are busy: the last asked starts first.
    ViewerSourceStore::ensure(paths[7]);
    ViewerSourceStore::ensure(paths[8]);
    const QFuture<void> tenth = ViewerSourceStore::ensure(paths[9]);
    tasks.finish(paths[0]);
    EXPECT_EQ(tasks.started.last(), paths[9]);
    tasks.finish(paths[9]);
    EXPECT_TRUE(tenth.isFinished());
    EXPECT_EQ(failureOf(tenth), QString());
    EXPECT_EQ(tasks.started.last(), paths[8]);
    tasks.finish(paths[1]);
    EXPECT_EQ(tasks.started.last(), paths[7]);
    tasks.finish(paths[8]);
    EXPECT_EQ(tasks.started.last(), paths[2]); // back to the preload order
    // Path 9 was both preloaded and asked for, yet it must run once.
    EXPECT_EQ(tasks.started.count(paths[9]), 1);
}

TEST(ViewerSourceStore, AFailedTaskStaysFailed)
{
    ManualTasks tasks(QStringLiteral("/tmp/korvane-viewer-failed"));
    const QString path = tasks.add(QStringLiteral("source-0.jpg"));
    const QFuture<void> first = ViewerSourceStore::ensure(path);
    tasks.finish(path, true);
    EXPECT_EQ(failureOf(first), QStringLiteral("extraction failed"));
    // Asking again returns the stored failure at once and starts no second extraction.
    const QFuture<void> again = ViewerSourceStore::ensure(path);
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(failureOf(again), QStringLiteral("extraction failed"));
    EXPECT_EQ(tasks.started.size(), 1);
}

TEST(ViewerSourceStore, ReleaseFailsWaitingTasksAndWaitsForRunningOnes)
{
    const QString owner = QStringLiteral("/tmp/korvane-viewer-release");
    ManualTasks tasks(owner);
    ManualTasks other(QStringLiteral("/tmp/korvane-viewer-other"));
    const QString busy = other.add(QStringLiteral("source-0.jpg"));
    // Another owner takes one of the two slots, so this owner gets one running task and its other
    // three have to wait.
    ViewerSourceStore::ensure(busy);
    const QString running = tasks.add(QStringLiteral("source-0.jpg"));
    const QFuture<void> runningResult = ViewerSourceStore::ensure(running);
    QList<QFuture<void>> waiting;
    for (int i = 1; i <= 3; ++i) {
        waiting << ViewerSourceStore::ensure(tasks.add(QStringLiteral("source-%1.jpg").arg(i)));
    }
    ASSERT_EQ(ViewerSourceStore::runningCount(), 2);

    const QFuture<void> released = ViewerSourceStore::release(owner);
    for (const QFuture<void> &future : waiting) {
        EXPECT_EQ(failureOf(future), QStringLiteral("Project closed before source load"));
    }
    settle();
    EXPECT_FALSE(released.isFinished());
    // The registration is gone as soon as release is called, although the extraction itself is
    // still running.
    EXPECT_FALSE(ViewerSourceStore::hasTask(running));
    tasks.finish(running);
    EXPECT_TRUE(released.isFinished());
    EXPECT_EQ(failureOf(runningResult), QString());
    EXPECT_EQ(tasks.started, QStringList{ running }); // the released ones never ran

    // A second registration of the same path throws while the first is still held, so an owner
    // cannot replace its own task.
    EXPECT_THROW(other.add(QStringLiteral("source-0.jpg")), ViewerSourceStateError);
    other.finish(busy);
}

} // namespace
} // namespace korvane
