/*
 * Checks how PageLiveness keeps late work away from a page that is ending. Work arrives on two
 * paths: actions registered with afterFrame, which runFrameActions runs, and results of futures,
 * which deliverWhileCurrent passes on behind a PageGuard. beginDisposing cuts off both, and a
 * guard also falls when a ticket it was taken with is invalidated. The tests mount the object
 * first and then play the frames and finish the promises by hand, so the order of events is fixed.
 */
#include "shell/page/page_liveness.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace korvane;

namespace {

// Waits for queued deliveries to arrive.
void deliverQueued()
{
    // One delivery may post another event, so a single pass might not be enough. A fixed number of
    // passes also ends when nothing arrives, which the checks for withheld results rely on.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(PageLivenessTest, FrameActionsRunOnceAfterTheFrameTheyWaitFor)
{
    PageLiveness liveness;
    liveness.mount();
    int requested = 0;
    // Only counts the requests and runs no frame, so the action stays pending until the test calls
    // runFrameActions.
    liveness.setFrameRequester([&] { ++requested; });
    QStringList ran;
    liveness.afterFrame([&] {
        ran.append(QStringLiteral("first"));
        // Registered during a frame: waits for the next one.
        liveness.afterFrame([&] { ran.append(QStringLiteral("later")); });
    });
    EXPECT_EQ(requested, 1);
    EXPECT_TRUE(ran.isEmpty());
    liveness.runFrameActions();
    EXPECT_EQ(ran, QStringList{ QStringLiteral("first") });
    liveness.runFrameActions();
    // Nothing is left for this third frame; the list stays at two entries because an action is
    // dropped once it has run.
    liveness.runFrameActions();
    EXPECT_EQ(ran, (QStringList{ QStringLiteral("first"), QStringLiteral("later") }));
}

TEST(PageLivenessTest, ActionRegisteredBeforeTheTeardownNeverRuns)
{
    PageLiveness liveness;
    liveness.mount();
    bool ran = false;
    liveness.afterFrame([&] { ran = true; });
    liveness.beginDisposing();
    liveness.runFrameActions(); // a frame during the teardown
    liveness.afterFrame([&] { ran = true; });
    liveness.unmount();
    liveness.runFrameActions();
    EXPECT_FALSE(ran);
    // The actions must be let go as well as skipped, otherwise whatever they captured would be
    // kept alive.
    EXPECT_FALSE(liveness.hasFrameActions());
}

TEST(PageLivenessTest, FailingActionDoesNotStopTheOthers)
{
    PageLiveness liveness;
    liveness.mount();
    bool secondRan = false;
    // The exception has to be caught inside runFrameActions, action by action; if it escaped, the
    // second action would be lost and this test would fail.
    liveness.afterFrame([] { throw std::runtime_error("refresh failed"); });
    liveness.afterFrame([&] { secondRan = true; });
    liveness.runFrameActions();
    EXPECT_TRUE(secondRan);
}

TEST(PageLivenessTest, ActionAfterOneThatEndsThePageDoesNotRun)
{
    PageLiveness liveness;
    liveness.mount();
    bool secondRan = false;
    // Disposal begins in the middle of the run, so looking at the state once before the loop is
    // not enough: it has to be looked at again before the next action.
    liveness.afterFrame([&] { liveness.beginDisposing(); });
    liveness.afterFrame([&] { secondRan = true; });
    liveness.runFrameActions();
    EXPECT_FALSE(secondRan);
}

TEST(PageLivenessTest, GuardStandsWhileThePageAndItsTicketsDo)
{
    struct Case
    {
        const char *name;
        std::function<void(PageLiveness &)> change;
        bool current;
    };
    const Case cases[] = {
        { "nothing changed", [](PageLiveness &) {}, true },
        { "its ticket moved", [](PageLiveness &l) { l.tickets().account.invalidate(); }, false },
        { "another ticket moved", [](PageLiveness &l) { l.tickets().teamRefresh.invalidate(); },
            true },
        { "disposing", [](PageLiveness &l) { l.beginDisposing(); }, false },
        { "unmounted", [](PageLiveness &l) { l.unmount(); }, false },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PageLiveness liveness;
        liveness.mount();
        // The guard names the account ticket alone, which is why moving teamRefresh leaves it
        // current. Each case gets a fresh PageLiveness, so one change cannot leak into the next.
        const PageGuard guard = liveness.guard({ &liveness.tickets().account });
        testCase.change(liveness);
        EXPECT_EQ(guard.isCurrent(), testCase.current);
    }
    auto gone = std::make_unique<PageLiveness>();
    gone->mount();
    // Taken without tickets and kept longer than its PageLiveness, so it can only fall because the
    // object is gone, and it must notice that without touching the freed memory.
    const PageGuard guard = gone->guard();
    gone.reset();
    EXPECT_FALSE(guard.isCurrent());
    EXPECT_EQ(guard.context(), nullptr);
}

TEST(PageLivenessTest, ResultsAreDeliveredOnlyWhileTheGuardStands)
{
    PageLiveness liveness;
    liveness.mount();
    QStringList delivered;
    // The guard is taken when the work starts, not when its result comes. The promise is handed
    // back so that the test decides when the work ends.
    const auto start = [&](const QString &name) {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        deliverWhileCurrent(liveness.guard({ &liveness.tickets().cloudRefresh }), promise->future(),
            [&](QString value) { delivered.append(value); });
        return promise;
    };
    const auto finish = [](const std::shared_ptr<QPromise<QString>> &promise,
                            const QString &value) {
        promise->addResult(value);
        promise->finish();
    };

    auto stale = start(QStringLiteral("stale"));
    // Falls between the two starts: the guard of stale was taken before the ticket moved and that
    // of fresh after it, so only fresh is delivered although both finish.
    liveness.tickets().cloudRefresh.invalidate(); // a newer refresh began
    auto fresh = start(QStringLiteral("fresh"));
    finish(stale, QStringLiteral("stale"));
    finish(fresh, QStringLiteral("fresh"));
    deliverQueued();
    EXPECT_EQ(delivered, QStringList{ QStringLiteral("fresh") });

    auto late = start(QStringLiteral("late"));
    // No ticket moves this time; disposal alone has to withhold the result.
    liveness.beginDisposing();
    finish(late, QStringLiteral("late"));
    deliverQueued();
    EXPECT_EQ(delivered, QStringList{ QStringLiteral("fresh") });
}
