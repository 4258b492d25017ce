#include "base/async.h"
#include "base/background_work.h"

#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>

namespace korvane::background_work_test {
namespace {

using namespace korvane::testing;

// Qt's raster engine fills large images on Qt's global pool. With every thread of that pool
// busy, background work still runs, and a wait for the background pool ends without waiting
// for the painting.
TEST(BackgroundWork, BackgroundWorkNeverWaitsForQtsGlobalPool)
{
    QThreadPool *global = QThreadPool::globalInstance();
    std::promise<void> release;
    const std::shared_future<void> painted = release.get_future().share();
    for (int i = 0; i < global->maxThreadCount(); ++i) {
        global->start([painted] { painted.wait(); });
    }
    const QFuture<int> work = runInBackground([] { return 7; });
    QDeadlineTimer deadline(10000);
    while (!work.isFinished() && !deadline.hasExpired()) {
        QThread::msleep(1);
    }
    const bool ranBesideThePainting = work.isFinished();
    const bool waitEnded = backgroundPool()->waitForDone(10000);
    release.set_value();
    global->waitForDone();
    EXPECT_TRUE(ranBesideThePainting);
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(work.result(), 7);
}

// The pool's threads end, with what they keep per thread, before the application object goes.
TEST(BackgroundWork, ThePoolsThreadsEndBeforeTheApplicationObject)
{
    QTemporaryDir temp;
    const ChildEnd end = runChildToEnd(KORVANE_BACKGROUND_EXIT_CHILD, temp.path().toStdString());
    EXPECT_EQ(end.status, 0) << end.errors;
    EXPECT_EQ(end.output, "ended\n");
}

} // namespace
} // namespace korvane::background_work_test
