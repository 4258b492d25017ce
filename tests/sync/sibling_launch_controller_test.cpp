// The sibling program's launches on fakes of the page and the bridge, with a manual clock:
// "busy" receipts while the user is occupied, receipts explained in a dialog (and a sign-in
// that repeats the request once), the background process's exit and the room openings.
#include "../cloud/fake_realtime.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "sibling_launch_fakes.h"
#include "support/event_waits.h"
#include "sync/page/sibling_launch_bridge.h"
#include "sync/page/sibling_launch_controller.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::sibling_launch_controller_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Path that launch() carries. It differs from the path inside receipt(), so a test can tell the
// first handling from a repeat that takes its path from the read-back receipt.
const QString kPath = u"/data/requests/11111111-2222-3333-4444-555555555555.json"_s;

// Records what the controller asks for and hands back futures that are already finished, so a test
// can assert on the result right after handleTarnelLaunch without running the event loop. The
// flags are read at the moment of each call, so a test may flip them between two launches. Only
// holdHandles leaves a future open, and then the test has to end it through finishHeld.
struct FakeBridge : SiblingLaunchBridge
{
    struct Handle
    {
        QString path;
        bool background = false;
        // May be empty; handle() tests it before calling.
        std::function<void()> answeredOnItsOwn;
    };

    int shows = 0;
    bool failShow = false;
    bool failHandle = false;
    bool holdHandles = false; // handles end when the test ends them
    bool answerOnItsOwn = false;
    std::vector<Handle> handles;
    // Oldest first, so finishHeld ends launches in the order they began. The promises must stay
    // alive here: a QPromise destroyed before it is finished cancels its future.
    std::deque<std::shared_ptr<QPromise<void>>> held;
    std::vector<std::pair<QString, Json>> receiptsWritten;
    // Given for whatever path is asked, and unchanged by a repeated request. Empty stands for a
    // receipt that cannot be read.
    std::optional<SiblingLaunchReceipt> receipt;

    QFuture<void> show() override
    {
        // Counted before the failure check, so an attempt that fails is counted too.
        ++shows;
        if (failShow) {
            return QtFuture::makeExceptionalFuture(
                std::make_exception_ptr(std::runtime_error("no host")));
        }
        return QtFuture::makeReadyFuture();
    }
    // The order matters: the call is recorded first, then the callback may run, and only then is
    // the outcome chosen. A call that fails therefore still appears in handles, and failHandle
    // wins over holdHandles.
    QFuture<void> handle(
        const QString &path, bool background, std::function<void()> answeredOnItsOwn) override
    {
        handles.push_back({ path, background, answeredOnItsOwn });
        if (answerOnItsOwn && answeredOnItsOwn) {
            // Runs inside the call, before the caller has the returned future, so the controller
            // has to cope with the answer arriving that early.
            answeredOnItsOwn();
        }
        if (failHandle) {
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(
                ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::invalidStore, u"x"_s)));
        }
        if (holdHandles) {
            held.push_back(std::make_shared<QPromise<void>>());
            // The promise is started before its future is handed out, so the launch sees work that
            // is running and not yet finished.
            held.back()->start();
            return held.back()->future();
        }
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> writeReceipt(const QString &path, const Json &members) override
    {
        receiptsWritten.emplace_back(path, members);
        return QtFuture::makeReadyFuture();
    }
    QFuture<std::optional<SiblingLaunchReceipt>> readReceipt(const QString &path) override
    {
        Q_UNUSED(path);
        return QtFuture::makeReadyFuture(receipt);
    }
    // The end reaches the controller from the event loop.
    void finishHeld()
    {
        // The local copy keeps the promise alive after it leaves the queue and until it is
        // finished. The queue must not be empty, as front() on an empty deque is undefined;
        // callers hold at least one launch.
        auto promise = held.front();
        held.pop_front();
        promise->finish();
        testing::settle();
    }
};

// One controller on fresh fakes. Members are built in the order they are declared, so the
// controller stays last: its constructor takes the page, the bridge and the timers, which must
// exist by then.
struct Fixture
{
    explicit Fixture(bool backgroundLaunch = false)
        : controller(page, bridge, timers, backgroundLaunch)
    {
    }

    FakePage page;
    std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
    FakeRealtimeTimers timers;
    SiblingLaunchController controller;
};

WindowsTarnelBridgeLaunch launch(bool background = false)
{
    return { kPath, background };
}

// Builds a receipt as the bridge would read it back. Its path ends in same.json and not in the
// name used by kPath, which is what ExplainsUnsuccessfulReceipts checks for the second handling.
SiblingLaunchReceipt receipt(const char *status, const char *code, const char *message)
{
    Json object = Json::object();
    object["schemaVersion"] = 1;
    object["requestId"] = "11111111-2222-3333-4444-555555555555";
    object["status"] = status;
    object["code"] = code;
    object["message"] = message;
    return { u"/data/requests/same.json"_s, object };
}

// The complete receipt a refused launch must get. It is compared as a whole, so an extra member, a
// missing one or a changed word in the message fails the test.
Json busyReceipt()
{
    Json members = Json::object();
    members["status"] = "pending";
    members["code"] = "busy";
    members["message"] = "Najprej zaključi odprto okno Vovirovu, nato poskusi znova v Tarnelu.";
    return members;
}

// Whatever occupies the user, a launch is answered "busy" and not carried out.
TEST(SiblingLaunchController, AnswersBusyWhileTheUserIsOccupied)
{
    // Each entry brings a fresh fixture into one occupied state. The first does it with a real
    // launch whose handling is held open, the others with a single flag of the page.
    const std::vector<std::pair<const char *, std::function<void(Fixture &)>>> cases = {
        { "another launch counts",
            [](Fixture &f) {
                f.bridge->holdHandles = true;
                f.controller.handleTarnelLaunch(launch());
            } },
        { "modal dialog over the page", [](Fixture &f) { f.page.topmost = false; } },
        { "invitation being handled", [](Fixture &f) { f.page.invitation = true; } },
        { "cloud dialog open", [](Fixture &f) { f.page.cloudDialog = true; } },
        { "page busy", [](Fixture &f) { f.page.busy = true; } },
    };
    for (const auto &[name, occupy] : cases) {
        SCOPED_TRACE(name);
        Fixture f;
        occupy(f);
        // The first case already has one handling of its own, the others none. Comparing with the
        // count before, 1 stays 1 and 0 stays 0, shows that the refused launch did not reach the
        // bridge's handle().
        const size_t handlesBefore = f.bridge->handles.size();
        const QFuture<void> done = f.controller.handleTarnelLaunch(launch());
        ASSERT_TRUE(done.isFinished());
        ASSERT_EQ(f.bridge->receiptsWritten.size(), 1u);
        EXPECT_EQ(f.bridge->receiptsWritten[0].first, kPath);
        EXPECT_EQ(f.bridge->receiptsWritten[0].second, busyReceipt());
        EXPECT_EQ(f.bridge->handles.size(), handlesBefore);
        // Only the launch held in the first case is left to end here. Until it does, it still
        // counts, and the zero checks below would fail.
        while (!f.bridge->held.empty()) {
            f.bridge->finishHeld();
        }
        EXPECT_EQ(f.controller.pendingLaunches(), 0);
        EXPECT_EQ(f.controller.interactiveLaunches(), 0);
    }
}

// The request service's dialog is shown only over a page the user is free on; a covering
// dialog answers "busy" without showing it.
TEST(SiblingLaunchController, ShowsTheConnectionDialogOnlyWhenThePageIsFree)
{
    // The id and the number of projects come back in the page's record, as "dialog r 2" at the end
    // of the test.
    ViewerTarnelRequest request;
    request.requestId = u"r"_s;
    const QList<ViewerCloudProject> projects(2);
    const std::vector<std::pair<const char *, std::function<void(Fixture &)>>> blocked = {
        { "modal dialog over the page", [](Fixture &f) { f.page.topmost = false; } },
        { "cloud dialog open", [](Fixture &f) { f.page.cloudDialog = true; } },
        { "page busy", [](Fixture &f) { f.page.busy = true; } },
        { "page going", [](Fixture &f) { f.page.disposing = true; } },
    };
    for (const auto &[name, occupy] : blocked) {
        SCOPED_TRACE(name);
        Fixture f;
        occupy(f);
        QFuture<std::optional<ViewerTarnelConnectionChoice>> shown =
            f.controller.chooseConnection(request, projects);
        ASSERT_TRUE(shown.isFinished());
        try {
            // Waiting rethrows the exception stored in the future. The line after it is reached
            // only if the choice went through, which is the failure to report.
            shown.waitForFinished();
            ADD_FAILURE() << "shown";
        } catch (const ViewerTarnelBridgeException &failure) {
            EXPECT_EQ(failure.code(), u"busy"_s);
            EXPECT_EQ(failure.message(), SiblingLaunchController::kBusyReceiptMessage);
        }
        // The refusal must come from the controller itself: the page's dialog was not even asked
        // for.
        EXPECT_TRUE(f.page.calls.isEmpty());
    }
    Fixture f;
    f.page.choice = ViewerTarnelConnectionChoice{ u"p1"_s };
    QFuture<std::optional<ViewerTarnelConnectionChoice>> shown =
        f.controller.chooseConnection(request, projects);
    ASSERT_TRUE(shown.isFinished());
    EXPECT_EQ(shown.result(), f.page.choice);
    EXPECT_EQ(f.page.calls, QStringList{ u"dialog r 2"_s });
}

// A project is busy while the page is, or while a tab of it has pending edits.
TEST(SiblingLaunchController, AProjectWithPendingEditsOrABlockedPageIsBusy)
{
    Fixture f;
    EXPECT_FALSE(f.controller.isProjectBusy(u"p1"_s));
    // Pending edits block their own project only: p1 becomes busy while p2 stays free.
    f.page.pendingEditProjects = { u"p1"_s };
    EXPECT_TRUE(f.controller.isProjectBusy(u"p1"_s));
    EXPECT_FALSE(f.controller.isProjectBusy(u"p2"_s));
    // p2 has no pending edits, so only the covered page can make it busy now.
    f.page.topmost = false;
    EXPECT_TRUE(f.controller.isProjectBusy(u"p2"_s));
}

// What the read-back receipt leads to for a visible launch.
TEST(SiblingLaunchController, ExplainsUnsuccessfulReceipts)
{
    // One receipt and what the user does about it, followed by what must come of it.
    struct Case
    {
        const char *name;
        std::optional<SiblingLaunchReceipt> receipt;
        bool background = false;
        bool answerSignIn = false;
        // Three outcomes in one field: empty for no dialog, false for a dialog that only explains,
        // true for one that also offers to sign in.
        std::optional<bool> offeredSignIn; // none: no dialog
        int handles = 1;
    };
    // Several cases set answerSignIn although no sign-in should follow. The page's fake agrees
    // only when sign-in was offered, so for "pending busy" the answer is still no and the handling
    // count stays 1.
    const std::vector<Case> cases = {
        { "needs sign-in, signs in", receipt("error", "needs_sign_in", "Prijavi se."), false, true,
            true, 2 },
        { "needs sign-in, closed", receipt("error", "needs_sign_in", "Prijavi se."), false, false,
            true, 1 },
        { "pending busy", receipt("pending", "busy", "Zasedeno."), false, true, false, 1 },
        { "connected", receipt("connected", "ok", "V redu."), false, true, std::nullopt, 1 },
        { "opened", receipt("opened", "ok", "V redu."), false, true, std::nullopt, 1 },
        { "synced", receipt("synced", "ok", "V redu."), false, true, std::nullopt, 1 },
        { "background launch", receipt("error", "needs_sign_in", "Prijavi se."), true, true,
            std::nullopt, 1 },
        { "no readable receipt (linked, oversize)", std::nullopt, false, true, std::nullopt, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.bridge->receipt = c.receipt;
        f.page.answerSignIn = c.answerSignIn;
        // Starts signed out. The account comes back only when the cloud dialog is shown, so a
        // refresh shows that the controller looked at the account after that dialog had closed.
        f.page.account.reset();
        f.page.signInAtCloudDialog = true;
        const QFuture<void> done = f.controller.handleTarnelLaunch(launch(c.background));
        ASSERT_TRUE(done.isFinished());
        EXPECT_EQ(f.bridge->shows, c.background ? 0 : 1);
        if (c.offeredSignIn) {
            ASSERT_EQ(f.page.questions.size(), 1u);
            EXPECT_EQ(f.page.questions[0].first, qStringFromJson(c.receipt->receipt["message"]));
            EXPECT_EQ(f.page.questions[0].second, *c.offeredSignIn);
        } else {
            EXPECT_TRUE(f.page.questions.empty());
        }
        // In the sign-in case the bridge reads back the same needs_sign_in receipt after the
        // repeat. One question and two handlings therefore prove that the request is repeated once
        // and does not loop or ask again.
        ASSERT_EQ(f.bridge->handles.size(), size_t(c.handles));
        if (c.handles == 2) {
            EXPECT_EQ(f.bridge->handles[1].path, u"/data/requests/same.json"_s);
            EXPECT_FALSE(f.bridge->handles[1].background);
            EXPECT_EQ(f.page.cloudDialogs, 1);
            EXPECT_EQ(f.page.refreshes, 1); // signed in by then
        } else {
            EXPECT_EQ(f.page.refreshes, 0); // nobody signed in
        }
        EXPECT_EQ(f.controller.pendingLaunches(), 0);
        EXPECT_EQ(f.controller.interactiveLaunches(), 0);
    }
}

// A launch that the bridge answers on its own stops counting as interactive during handle(),
// although its future is still open. It stays pending, giving counts of 1 and 0, and the next
// launch must not be refused as busy because of it.
TEST(SiblingLaunchController, CapabilityQueryStopsCountingAtOnce)
{
    Fixture f;
    f.bridge->holdHandles = true;
    f.bridge->answerOnItsOwn = true;
    f.controller.handleTarnelLaunch(launch());
    EXPECT_EQ(f.controller.pendingLaunches(), 1);
    EXPECT_EQ(f.controller.interactiveLaunches(), 0);

    // The second launch is an ordinary one. It reaches handle() beside the first, so two promises
    // are held and both have to be finished before the counts return to zero.
    f.bridge->answerOnItsOwn = false;
    f.controller.handleTarnelLaunch(launch());
    EXPECT_TRUE(f.bridge->receiptsWritten.empty());
    EXPECT_EQ(f.bridge->handles.size(), 2u);
    f.bridge->finishHeld();
    f.bridge->finishHeld();
    EXPECT_EQ(f.controller.pendingLaunches(), 0);
    EXPECT_EQ(f.controller.interactiveLaunches(), 0);
}

// The exit waits 500 ms after the last launch ends, and a new launch in that time calls it off.
// The wait then starts afresh when the new launch ends, and what had already passed does not
// count.
TEST(SiblingLaunchController, BackgroundProcessExitsAfterItsLastLaunch)
{
    Fixture f(true);
    f.bridge->receipt = receipt("synced", "ok", "V redu.");
    f.controller.handleTarnelLaunch(launch(true));
    EXPECT_TRUE(f.controller.isExitArmed());
    f.timers.advance(499ms);
    EXPECT_EQ(f.page.exits, 0);

    f.bridge->holdHandles = true;
    f.controller.handleTarnelLaunch(launch(true));
    EXPECT_FALSE(f.controller.isExitArmed());
    // The first wait had 1 ms left, so these 10 ms would have ended the process if the new launch
    // had not disarmed it.
    f.timers.advance(10ms);
    f.bridge->finishHeld();
    // Counted from the end of the held launch: 499 ms is still too early, and the next millisecond
    // makes the full 500.
    f.timers.advance(499ms);
    EXPECT_EQ(f.page.exits, 0);
    f.timers.advance(1ms);
    EXPECT_EQ(f.page.exits, 1);
    EXPECT_EQ(f.bridge->shows, 0);
}

// A process started in the background changes for good once a visible launch arrives: the flag
// drops, the page is told once to update its reporting, and no exit is armed although the launch
// has already ended.
TEST(SiblingLaunchController, VisibleLaunchMakesTheProcessANormalOne)
{
    Fixture f(true);
    f.controller.handleTarnelLaunch(launch(false));
    EXPECT_FALSE(f.controller.isBackgroundLaunch());
    EXPECT_EQ(f.page.reports, 1);
    EXPECT_FALSE(f.controller.isExitArmed());
}

// Lets each of the two steps fail in turn, showing the window and handling the request. Either way
// the error must reach the caller through the future, both counts must be released, and no receipt
// dialog may open. A count left at 1 would make later launches look busy.
TEST(SiblingLaunchController, CountsReturnToZeroAfterFailures)
{
    for (const bool failShow : { true, false }) {
        SCOPED_TRACE(failShow ? "show fails" : "handle fails");
        Fixture f(true);
        f.bridge->failShow = failShow;
        f.bridge->failHandle = !failShow;
        const QFuture<void> done = f.controller.handleTarnelLaunch(launch());
        ASSERT_TRUE(done.isFinished());
        // waitForFinished is not a const member, so it is called on a copy, which shares the state
        // of the original future.
        EXPECT_THROW(QFuture<void>(done).waitForFinished(), std::exception);
        EXPECT_EQ(f.controller.pendingLaunches(), 0);
        EXPECT_EQ(f.controller.interactiveLaunches(), 0);
        EXPECT_TRUE(f.page.questions.empty());
    }
}

// Without a mounted page a launch is dropped whole: it is neither handled nor answered with a
// receipt, and it is not counted.
TEST(SiblingLaunchController, NothingHappensOnAGonePage)
{
    Fixture f;
    f.page.mounted = false;
    f.controller.handleTarnelLaunch(launch());
    EXPECT_TRUE(f.bridge->receiptsWritten.empty());
    EXPECT_TRUE(f.bridge->handles.empty());
    EXPECT_EQ(f.controller.pendingLaunches(), 0);
}

// The outcome of a request for the own project p1, whose rooms r1 and r2 map to the spaces s1 and
// s2. A null roomId leaves the selected room unset.
ViewerTarnelBridgeResult ownResult(const char *roomId, bool overview = false)
{
    ViewerTarnelBridgeResult result;
    result.cloudProject = ViewerCloudProject{};
    result.cloudProject->projectId = u"p1"_s;
    if (roomId) {
        result.request.selectedRoomId = QString::fromUtf8(roomId);
    }
    result.request.projectOverview = overview;
    result.roomMappings = { { u"r1"_s, u"s1"_s }, { u"r2"_s, u"s2"_s } };
    return result;
}

// Gives the code of a bridge failure, or nothing when the future ended well. An exception of
// another type is not caught, so it fails the calling test instead of passing for success.
std::optional<QString> failureCode(const QFuture<void> &future)
{
    try {
        QFuture<void>(future).waitForFinished();
    } catch (const ViewerTarnelBridgeException &failure) {
        return failure.code();
    }
    return std::nullopt;
}

// The room is looked up through the mapping after the linked structure has been refreshed. r1
// leads to s1, which the page has, and is selected. r2 leads to s2, which it lacks, so the opening
// ends with room_unavailable after the same first two steps and without a selection.
TEST(SiblingLaunchController, OpensTheRequestedRoom)
{
    Fixture f;
    f.page.openProject = u"p1"_s;
    f.page.ownerOfActiveTab = u"ana"_s;
    f.page.spaces = { u"s1"_s };

    const QFuture<void> room = f.controller.openTarnelRoom(ownResult("r1"));
    ASSERT_TRUE(room.isFinished());
    EXPECT_EQ(failureCode(room), std::nullopt);
    EXPECT_EQ(f.page.calls, (QStringList{ u"open p1"_s, u"structure"_s, u"select s1"_s }));

    f.page.calls.clear();
    const QFuture<void> missing = f.controller.openTarnelRoom(ownResult("r2"));
    EXPECT_EQ(failureCode(missing), u"room_unavailable"_s);
    EXPECT_EQ(f.page.calls, (QStringList{ u"open p1"_s, u"structure"_s }));

    f.page.calls.clear();
    // A busy page is refused before the project is opened, so the record stays empty.
    f.page.busy = true;
    EXPECT_EQ(failureCode(f.controller.openTarnelRoom(ownResult("r1"))), u"busy"_s);
    EXPECT_TRUE(f.page.calls.isEmpty());
}

// An overview also retries the failed floor plan downloads, before the structure is refreshed, and
// ends at the grid. "grid 1 1" means that both flags were true: allowed while busy, and clearing
// the selection.
TEST(SiblingLaunchController, OverviewShowsTheGridWithoutSelection)
{
    Fixture f;
    f.page.openProject = u"p1"_s;
    f.page.ownerOfActiveTab = u"ana"_s;
    const QFuture<void> overview = f.controller.openTarnelRoom(ownResult(nullptr, true));
    EXPECT_EQ(failureCode(overview), std::nullopt);
    EXPECT_EQ(f.page.calls,
        (QStringList{ u"open p1"_s, u"retry ana/p1"_s, u"structure"_s, u"grid 1 1"_s }));
}

// Opening is not enough: afterwards the tab must show the right project under the right owner. The
// signed-in account is ana, so p1 in a tab of bojan is refused, and so is p2 in a tab of ana.
TEST(SiblingLaunchController, RefusesAProjectTheTabDoesNotShowAsAsked)
{
    Fixture f;
    f.page.openProject = u"p1"_s;
    f.page.ownerOfActiveTab = u"bojan"_s; // an own project under another owner's tab
    EXPECT_EQ(failureCode(f.controller.openTarnelRoom(ownResult("r1"))), u"project_unavailable"_s);

    f.page.ownerOfActiveTab = u"ana"_s;
    f.page.openProject = u"p2"_s;
    EXPECT_EQ(failureCode(f.controller.openTarnelRoom(ownResult("r1"))), u"project_unavailable"_s);

    // The tab shows p1, but the page reports no opened shared project, so the matching id alone
    // does not satisfy a shared request. It succeeds once the page reports that same shared
    // project.
    ViewerTarnelBridgeResult shared;
    shared.sharedProject = ViewerTeamSharedProject{};
    shared.sharedProject->teamId = u"t"_s;
    shared.sharedProject->project = { u"bojan"_s, u"p1"_s, u"P"_s, std::nullopt };
    f.page.openProject = u"p1"_s;
    f.page.calls.clear();
    EXPECT_EQ(failureCode(f.controller.openTarnelRoom(shared)), u"project_unavailable"_s);
    f.page.shared = shared.sharedProject;
    EXPECT_EQ(failureCode(f.controller.openTarnelRoom(shared)), std::nullopt);
    EXPECT_EQ(f.page.calls.first(), u"open shared t/bojan/p1"_s);
}

} // namespace
} // namespace korvane::sibling_launch_controller_test
