// The refresh cycle on the real page over a fake cloud, fake parts and timers the test drives:
// the delay of every arming, the foreground, the change hints, and what one pass installs and
// starts.
#include "cloud_sync_fakes.h"

#include "shell/page/page_status.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace korvane::cloud_refresh_controller_test {
namespace {

using namespace korvane::testing;

// Started, its start-up load answered with `projects`, the log cleared.
struct StartedPage : SyncPageFixture
{
    // The default library holds one project, so tests that need nothing to show, such as the stale
    // check on an empty page, pass an empty list instead.
    explicit StartedPage(const QStringList &projects = { u"hisa"_s })
    {
        make();
        // The start-up load takes index 0, so the first pass a test starts itself is answered or
        // failed as load 1, the next as load 2, and so on.
        answerLoad(0, syncLibrary(projects, u"ana"_s));
        // Several tests compare the whole log, so entries from start-up must be gone before they
        // begin.
        parts.clear();
    }

    // The refresh timer's delay as armed now; none when it is not armed.
    std::optional<std::chrono::milliseconds> armed() const
    {
        const auto &slot = timers->slots.front(); // the refresh timer is made first
        // The delay is what remains on the fake clock, not the length first asked for: a timer
        // armed for 10 s reads 7 s after an advance of 3 s unless it was armed again.
        return slot->dueAt ? std::optional(std::chrono::milliseconds(*slot->dueAt - timers->now))
                           : std::nullopt;
    }

    // Goes through the page's own settings path, starting from the current settings so that just
    // the interval changes, and settles before returning so that the caller sees the new arming.
    void applyRefreshSeconds(int seconds)
    {
        ViewerSettings settings = page->stores().settings();
        settings.cloudRefreshSeconds = seconds;
        waitFor(page->applyViewerSettings(settings));
        settleSync();
    }

    // Each round starts a pass and fails the load it just added, found as the last in the list, so
    // the failures are consecutive. The cases then call startCloudRefreshTimer themselves, so that
    // the delay they read takes the raised count into account.
    void failPasses(int count)
    {
        for (int pass = 0; pass < count; ++pass) {
            refresh().refreshCloudProjects(true);
            failLoad(int(service->loads.size() - 1));
        }
    }

    // Speaks through the watch the page listens to at the moment of the call. A test that needs an
    // earlier watch must keep its own pointer to it.
    void hint(bool connected, bool changed, const QString &owner = u"ana"_s)
    {
        service->listening()->hint({ owner, connected, changed });
        settleSync();
    }
};

TEST(CloudRefreshController, EachArmingTakesThePollPolicysDelay)
{
    const struct
    {
        const char *name;
        std::function<void(StartedPage &)> setup;
        std::optional<std::chrono::milliseconds> delay;
    } cases[] = {
        { "signed out", [](StartedPage &page) { page.cloud.signInAs(std::nullopt); },
            std::nullopt },
        { "foreground at the default", [](StartedPage &) {}, 10s },
        { "a settings change re-arms", [](StartedPage &page) { page.applyRefreshSeconds(20); },
            20s },
        { "foreground at 5 s, the realtime watch connected",
            [](StartedPage &page) {
                // The shorter setting is applied first to show that a connected watch outweighs
                // it: the poll is then a fallback at 60 s, not 5 s.
                page.applyRefreshSeconds(5);
                page.hint(true, false);
            },
            60s },
        { "background",
            [](StartedPage &page) {
                page.page->appLifecycleChanged(ViewerAppLifecycleState::paused);
            },
            120s },
        { "three failures at the default",
            [](StartedPage &page) {
                // Three failures double the default three times: 10 s, 20 s, 40 s, 80 s.
                page.failPasses(3);
                page.refresh().startCloudRefreshTimer();
            },
            80s },
        { "eight failures at a 60 s base",
            [](StartedPage &page) {
                page.applyRefreshSeconds(60);
                // The expected 300 s is a ceiling, since 60 s doubled just three times would
                // already be 480 s.
                page.failPasses(8);
                page.refresh().startCloudRefreshTimer();
            },
            300s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case keeps settings, failure counts and the connection state of one
        // case out of the next.
        StartedPage page;
        c.setup(page);
        // The delay is checked twice, on the fake timer and as the controller reports it, so that
        // the two cannot drift apart.
        EXPECT_EQ(page.armed(), c.delay);
        EXPECT_EQ(page.refresh().armedDelay(), c.delay);
    }
}

TEST(CloudRefreshController, LeavingTheForegroundWaitsLongerAndComingBackRefreshesAtOnce)
{
    StartedPage page;
    const qsizetype loads = page.service->loads.size();
    page.page->appLifecycleChanged(ViewerAppLifecycleState::paused);
    EXPECT_EQ(page.armed(), 120s);
    // Going to the background changes the delay and reports the idle state, but starts no load.
    EXPECT_EQ(page.service->loads.size(), loads);
    EXPECT_EQ(*page.parts.log, (QStringList{ u"report ana idle"_s, u"review background"_s }));

    page.parts.clear();
    page.page->appLifecycleChanged(ViewerAppLifecycleState::resumed);
    EXPECT_EQ(page.armed(), 10s);
    EXPECT_EQ(page.service->loads.size(), loads + 1);
    // The whole log is compared, so both the order and the absence of further calls count. The
    // teams are refreshed in the background here, unlike in a pass brought by a hint.
    EXPECT_EQ(*page.parts.log,
        (QStringList{ u"report ana active"_s, u"teams in background"_s, u"structure"_s,
            u"review foreground"_s }));
}

TEST(CloudRefreshController, ABurstOfHintsGivesOneBackgroundPassAfterTheLast)
{
    StartedPage page;
    page.hint(true, false);
    EXPECT_EQ(page.armed(), 60s) << "connected";
    const qsizetype loads = page.service->loads.size();
    for (int hint = 0; hint < 10; ++hint) {
        // Hints arrive at 0, 20, ... 180 ms, each one restarting the debounce. Were it not
        // restarted, the pass would still be held to the first hint and start at 250 ms.
        page.hint(true, true);
        page.timers->advance(20ms);
    }
    // The loop ended 20 ms after the last hint, so this reaches 249 ms after it, one short of the
    // 250 ms debounce; the next millisecond starts the pass.
    page.timers->advance(229ms);
    EXPECT_EQ(page.service->loads.size(), loads);
    page.timers->advance(1ms);
    EXPECT_EQ(page.service->loads.size(), loads + 1);
    EXPECT_EQ(page.parts.count(u"structure"_s), 1);
    EXPECT_EQ(page.parts.count(u"teams in background"_s), 0) << "a hint refreshes no teams";
    // The load is still unanswered at this point, so a foreground pass would show the loading mark
    // here.
    EXPECT_FALSE(page.sync().library().fields().loading) << "in the background";

    page.hint(false, false);
    EXPECT_EQ(page.armed(), 10s) << "disconnected";

    // Another owner's hint is ignored, and so is one of the watch before a rebinding.
    page.answerLoad(int(loads), syncLibrary({ u"hisa"_s }, u"ana"_s));
    page.hint(true, true, u"bojan"_s);
    // 300 ms is longer than the debounce, so an accepted hint would have started its load by now.
    page.timers->advance(300ms);
    EXPECT_EQ(page.service->loads.size(), loads + 1);
    // Kept so that the old watch can still speak after the account has changed.
    const std::shared_ptr<FakeSyncService::Watch> before = page.service->listening();
    page.cloud.signInAs(syncAccount(u"bojan"_s));
    ASSERT_NE(page.service->listening(), before);
    EXPECT_TRUE(before->cancelled);
    // Counted after the switch, because signing in as another owner may start loads of its own.
    const qsizetype afterSwitch = page.service->loads.size();
    // The late hint names the new owner, so a comparison of owners alone would let it through; it
    // has to be dropped because its watch has been replaced.
    before->hint({ u"bojan"_s, true, true });
    page.timers->advance(300ms);
    EXPECT_EQ(page.service->loads.size(), afterSwitch);
}

TEST(CloudRefreshController, AFailedLoadKeepsTheListsAndIsStaleOnlyWhenProjectsShow)
{
    StartedPage page;
    page.refresh().refreshCloudProjects(true);
    page.failLoad(1);
    EXPECT_EQ(page.library().projects.size(), 1);
    EXPECT_TRUE(page.library().stale);
    EXPECT_FALSE(page.library().live);
    EXPECT_EQ(page.library().loadIssue, ViewerCloudLoadIssue::unavailable);
    EXPECT_EQ(page.library().consecutiveFailures, 1);

    // With no projects on show there is nothing that could be out of date, so the failure is
    // counted but the stale mark stays off.
    StartedPage empty(QStringList{});
    empty.refresh().refreshCloudProjects(true);
    empty.failLoad(1);
    EXPECT_FALSE(empty.library().stale);
    EXPECT_EQ(empty.library().consecutiveFailures, 1);
}

TEST(CloudRefreshController, ACachedLibraryIsStaleAndCountsUntilACleanLoadResets)
{
    StartedPage page;
    ViewerCloudLibrary cached = syncLibrary({ u"hisa"_s, u"vila"_s }, u"ana"_s);
    cached.fromCache = true;
    cached.loadIssue = ViewerCloudLoadIssue::unavailable;
    // The pass number doubles as the load index, since the start-up load was 0.
    for (int pass = 1; pass <= 2; ++pass) {
        page.refresh().refreshCloudProjects(true);
        page.answerLoad(pass, cached);
    }
    // The cached lists are installed, replacing the one project from start-up, even though each
    // such pass counts as a failure.
    EXPECT_EQ(page.library().projects.size(), 2);
    EXPECT_TRUE(page.library().stale);
    EXPECT_FALSE(page.library().live);
    EXPECT_EQ(page.library().consecutiveFailures, 2);

    page.refresh().refreshCloudProjects(true);
    page.answerLoad(3, syncLibrary({ u"hisa"_s }, u"ana"_s));
    EXPECT_FALSE(page.library().stale);
    EXPECT_TRUE(page.library().live);
    EXPECT_EQ(page.library().loadIssue, std::nullopt);
    EXPECT_EQ(page.library().consecutiveFailures, 0);
}

TEST(CloudRefreshController, OnlyTheNewestPassInstallsAndClearsTheLoadingMark)
{
    StartedPage page;
    const QFuture<void> older = page.refresh().refreshCloudProjects(false);
    EXPECT_TRUE(page.library().loading);
    // Checked after the first foreground pass, before the second one starts.
    EXPECT_EQ(page.parts.count(u"forget preview retries"_s), 1);
    const QFuture<void> newer = page.refresh().refreshCloudProjects(false);
    // The newer pass is answered first, so that the older answer arrives late.
    page.answerLoad(2, syncLibrary({ u"novi"_s }, u"ana"_s));
    EXPECT_TRUE(newer.isFinished());
    EXPECT_FALSE(page.library().loading);
    // The overtaken pass still finishes its future, so whoever waits on it is released, but its
    // list is dropped.
    page.answerLoad(1, syncLibrary({ u"stari"_s }, u"ana"_s));
    EXPECT_TRUE(older.isFinished());
    ASSERT_EQ(page.library().projects.size(), 1);
    EXPECT_EQ(page.library().projects.front().projectId, u"novi"_s);
}

TEST(CloudRefreshController, AFreshPassStartsTheFollowUpsInOrderAndACachedOneStartsLess)
{
    // An issue leaves out the resume, and a cached library leaves out the head refresh as well.
    // Covers count the active and the archived project, hence 2, while previews count 1 as long as
    // the archive is collapsed.
    const struct
    {
        const char *name;
        bool fromCache;
        bool issue;
        QStringList followUps;
    } cases[] = {
        { "fresh", false, false,
            { u"prune"_s, u"inbox ana"_s, u"covers 2 of ana"_s, u"head hisa ana"_s, u"resume"_s,
                u"previews 1"_s } },
        { "loaded with an issue", false, true,
            { u"prune"_s, u"inbox ana"_s, u"covers 2 of ana"_s, u"head hisa ana"_s,
                u"previews 1"_s } },
        { "from the cache", true, true,
            { u"prune"_s, u"inbox ana"_s, u"covers 2 of ana"_s, u"previews 1"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartedPage page;
        // Gives the page an open cloud project, which is the one the head entry names.
        page.page->tabs().view().cloudProjectId = u"hisa"_s;
        ViewerCloudLibrary library = syncLibrary({ u"hisa"_s }, u"ana"_s);
        library.archivedProjects = syncLibrary({ u"staro"_s }, u"ana"_s).projects;
        library.fromCache = c.fromCache;
        if (c.issue) {
            library.loadIssue = ViewerCloudLoadIssue::unavailable;
        }
        page.refresh().refreshCloudProjects(true);
        page.answerLoad(1, library);
        QStringList followUps = *page.parts.log;
        // Settling has its own test. The exact text is removed, so an entry with another
        // generation would remain and fail the comparison.
        followUps.removeAll(u"settle ana at 2"_s);
        EXPECT_EQ(followUps, c.followUps);
    }

    // The head refresh is waited for; with the archive expanded its previews load too.
    StartedPage page;
    page.parts.holdHeadRefresh = true;
    page.parts.archiveExpanded = true;
    page.page->tabs().view().cloudProjectId = u"hisa"_s;
    ViewerCloudLibrary library = syncLibrary({ u"hisa"_s }, u"ana"_s);
    library.archivedProjects = syncLibrary({ u"staro"_s }, u"ana"_s).projects;
    const QFuture<void> pass = page.refresh().refreshCloudProjects(true);
    page.answerLoad(1, library);
    EXPECT_FALSE(pass.isFinished());
    // The resume comes after the head refresh, so it must not appear while that one is held.
    EXPECT_EQ(page.parts.count(u"resume"_s), 0);
    page.parts.heldHead->resolve();
    page.settleSync();
    EXPECT_TRUE(pass.isFinished());
    EXPECT_EQ(page.parts.log->mid(page.parts.log->size() - 2),
        (QStringList{ u"resume"_s, u"previews 2"_s }));
}

TEST(CloudRefreshController, APendingMoveIsSettledOnlyByALaterFreshPassOfAnIdlePage)
{
    StartedPage page;
    // Passes started from here on get higher generations than the one stored in the move, which is
    // what makes them later than it.
    const quint64 recorded = page.sync().library().refreshGeneration();
    ViewerPendingCaptureMove move;
    move.ownerId = u"ana"_s;
    move.sourceProjectId = u"hisa"_s;
    move.targetProjectId = u"vila"_s;
    move.refreshGeneration = qint64(recorded);
    page.parts.pending = move;
    const ViewerCloudLibrary fresh = syncLibrary({ u"hisa"_s, u"vila"_s }, u"ana"_s);

    // From the cache, or while busy, nothing is asked.
    ViewerCloudLibrary cached = fresh;
    cached.fromCache = true;
    page.refresh().refreshCloudProjects(true);
    page.answerLoad(1, cached);
    // This pass loads a fresh library, so being busy is the one thing that keeps the move from
    // being settled.
    page.page->status().setBusy(true);
    page.refresh().refreshCloudProjects(true);
    page.answerLoad(2, fresh);
    page.page->status().setBusy(false);
    EXPECT_EQ(page.parts.log->filter(u"settle"_s), QStringList());

    // A fresh pass: settled before anything else follows, its tabs closed first.
    page.refresh().refreshCloudProjects(true);
    page.answerLoad(3, fresh);
    EXPECT_EQ(page.parts.pending, std::nullopt);
    const QStringList log = *page.parts.log;
    // The cached pass and the busy pass advanced the generation too, so the third pass settles at
    // the recorded value plus 3.
    const qsizetype settled = log.indexOf(QStringLiteral("settle ana at %1").arg(recorded + 3));
    ASSERT_GE(settled, 0) << log.join(u" | ").toStdString();
    // value() gives an empty string past the end of the log, so a missing entry fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(log.value(settled + 1), u"prune"_s);
    EXPECT_EQ(log.value(settled + 2), u"close move tabs ana hisa,vila"_s);
    EXPECT_EQ(log.value(settled + 3), u"inbox ana"_s);
}

TEST(CloudRefreshController, TheTimerRefreshesNothingWhileBusyAndCountsAFailedWait)
{
    StartedPage page;
    const qsizetype loads = page.service->loads.size();
    page.page->status().setBusy(true);
    // The timer fires while the page is busy: it starts no load but arms itself again, otherwise
    // polling would stop for good.
    page.timers->advance(10s);
    EXPECT_EQ(page.service->loads.size(), loads);
    EXPECT_EQ(page.armed(), 10s) << "armed again";
    page.page->status().setBusy(false);

    // The team refresh fails: the pass still installs, then counts one failure and re-arms.
    page.parts.teamFailure = std::make_exception_ptr(std::runtime_error("teams"));
    page.timers->advance(10s);
    ASSERT_EQ(page.service->loads.size(), loads + 1);
    EXPECT_EQ(page.armed(), std::nullopt) << "armed only once the pass has ended";
    page.answerLoad(int(loads), syncLibrary({ u"hisa"_s }, u"ana"_s));
    // The load itself was clean and would have left the count at 0; the failed team refresh raises
    // it to 1, which doubles the next delay from 10 s to 20 s.
    EXPECT_EQ(page.library().consecutiveFailures, 1);
    EXPECT_EQ(page.armed(), 20s);
}

TEST(CloudRefreshController, AFailureThrownInAHintsRefreshCountsAsAFailedPass)
{
    StartedPage page;
    page.parts.onLinkedStructure = [] { throw std::runtime_error("structure"); };
    page.hint(true, true);
    // Runs out the debounce so that the hint's pass begins. No load is answered in this test, so
    // the counted failure comes from the exception alone.
    page.timers->advance(250ms);
    EXPECT_EQ(page.library().consecutiveFailures, 1);
    EXPECT_EQ(page.parts.count(u"structure"_s), 1);
}

} // namespace
} // namespace korvane::cloud_refresh_controller_test
