// Account changes on the real page over a fake cloud and fake parts: what a sign-out, a switch
// and a new report of the same account keep, clear and start, what a sign-in to the same account
// reloads, and the closing of team-shared tabs.
#include "cloud_sync_fakes.h"

#include "editing/edit_controller.h"
#include "model/measurement_document.h"
#include "shell/page/page_status.h"
#include "sync/cloud_account_state.h"
#include "sync/page/cloud_account_controller.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::cloud_account_controller_test {
namespace {

using namespace korvane::testing;

// An editor of one capture with the select tool; `unpublished` as a capture not yet in the cloud.
std::shared_ptr<ViewerEditController> editorFor(const QString &captureId, bool unpublished = false)
{
    auto editor = std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(captureId, Instant{}), QString(64, u'a'), 640, 480,
        unpublished);
    // Set on purpose to something other than pan, so that a test can see the tool fall back.
    editor->setTool(ViewerEditorTool::select);
    return editor;
}

// A page whose start-up load, number 0, is already answered with one project of "ana". Loads that
// a test starts itself therefore count from 1.
struct AccountPage : SyncPageFixture
{
    // Goes up once for each clean-up run by any shared tab of this page.
    int sharedReleases = 0;

    AccountPage()
    {
        make();
        answerLoad(0, syncLibrary({ u"hisa"_s }, u"ana"_s));
    }

    // A tab of the owner's cloud project, in edit mode.
    std::shared_ptr<PageTab> addOwnTab(const QString &title, bool unpublished = false)
    {
        // The title also serves as cloud project id and file name, so one word identifies the tab
        // in the checks and in the log.
        auto tab = std::make_shared<PageTab>();
        tab->title = title;
        tab->path = u"/projekti/"_s + title + u".korvane"_s;
        tab->view.cloudProjectId = title;
        tab->view.cloudOwnerId = u"ana"_s;
        tab->view.editMode = true;
        tab->view.editors.insert(u"p1"_s, editorFor(u"p1"_s, unpublished));
        page->tabs().tabs().append(tab);
        return tab;
    }

    // A team-shared tab; its download's clean-up is counted.
    std::shared_ptr<PageTab> addSharedTab(const QString &title, const QString &teamId)
    {
        ViewerTeamSharedProject project;
        project.teamId = teamId;
        // Owned by "bojan" while "ana" is signed in, as a project shared by somebody else.
        project.project = { u"bojan"_s, title, title, std::nullopt };
        auto tab = std::make_shared<PageTab>();
        tab->title = title;
        tab->view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
            project, u"/tmp/skupni.korvane"_s, u"/tmp/skupni"_s, [this] {
                // Returns a finished future, so closing the tab has nothing to wait for.
                ++sharedReleases;
                return QtFuture::makeReadyFuture();
            });
        page->tabs().tabs().append(tab);
        return tab;
    }

    // The tab must already be in the strip, or its index would be -1. The page's shown view is set
    // from the tab's view and is separate from it, which is why tests check the two apart.
    void show(const std::shared_ptr<PageTab> &tab)
    {
        page->tabs().setActiveIndex(int(page->tabs().tabs().indexOf(tab)));
        page->tabs().view() = tab->view;
    }

    CloudAccountController &accounts() const { return sync().accounts(); }
};

TEST(CloudAccountController, SigningOutKeepsOwnTabsAndDraftsAndLeavesNothingRunning)
{
    AccountPage page;
    const std::shared_ptr<PageTab> own = page.addOwnTab(u"hisa"_s);
    const std::shared_ptr<PageTab> shared = page.addSharedTab(u"skupni"_s, u"ekipa"_s);
    page.show(shared);
    // Drops what start-up logged, so that the log below holds the sign-out alone.
    page.parts.clear();
    const qsizetype loads = page.service->loads.size();

    page.cloud.signInAs(std::nullopt);
    page.settleSync();

    // Drafts first, before anything is cleared; nothing restored or published afterwards.
    const QStringList log = *page.parts.log;
    // Only the first three entries have a fixed place: both tabs' drafts in strip order, then the
    // cancelled publish. The steps after them are checked for presence, not order.
    EXPECT_EQ(
        log.mid(0, 3), (QStringList{ u"persist hisa"_s, u"persist skupni"_s, u"cancel publish"_s }))
        << log.join(u" | ").toStdString();
    for (const QString &part :
        { u"reset sections"_s, u"teams: account"_s, u"drafts: account changed"_s, u"clear home"_s,
            u"clear pictures"_s, u"clear inbox"_s, u"report nobody active"_s }) {
        EXPECT_TRUE(log.contains(part)) << part.toStdString();
    }
    // The filter matches any entry containing the word, so a restore of whichever tab would show
    // up.
    EXPECT_TRUE(log.filter(u"restore"_s).isEmpty());
    EXPECT_FALSE(log.contains(u"schedule publish"_s));

    // The shared tab closed and released once; the own tab shows behind the home screen.
    PageTabs &tabs = page.page->tabs();
    // An assertion rather than an expectation, because the checks below rely on the own tab being
    // the one left.
    ASSERT_EQ(tabs.tabs(), PageTabs::TabList{ own });
    EXPECT_EQ(page.sharedReleases, 1);
    EXPECT_TRUE(tabs.isShowingHome());
    // The shared tab was active at index 1, so the selection had to move to the own tab.
    EXPECT_EQ(tabs.activeIndex(), 0);
    EXPECT_EQ(tabs.view().cloudProjectId, u"hisa"_s);
    // Edit mode has to end in both places: in the shown view and in the tab's stored one.
    EXPECT_FALSE(tabs.view().editMode);
    EXPECT_FALSE(own->view.editMode);
    EXPECT_EQ(own->view.editors.value(u"p1"_s)->tool(), ViewerEditorTool::pan);

    // No timer, no subscription, no load; the library is empty.
    EXPECT_EQ(page.refresh().armedDelay(), std::nullopt);
    EXPECT_FALSE(page.refresh().hasSubscription());
    // Checked on the service's side as well: it has no listener left.
    EXPECT_EQ(page.service->listening(), nullptr);
    EXPECT_EQ(page.service->loads.size(), loads);
    EXPECT_TRUE(page.library().projects.isEmpty());
    EXPECT_EQ(page.page->account(), std::nullopt);
}

// Three loads overlap here: 0 from start-up, 1 of "ana" still unanswered at the switch, and 2 of
// "bojan". Load 1 is answered first, after its account has gone, and must leave no trace.
TEST(CloudAccountController, AfterASwitchNothingOfThePreviousAccountShowsEvenWhenItsLoadEndsLate)
{
    AccountPage page;
    // Shows that the library held something, so its emptiness after the switch means that it was
    // cleared.
    ASSERT_EQ(page.library().projects.size(), 1);
    page.refresh().refreshCloudProjects(true); // load 1, of "ana", still running
    const quint64 generation = page.sync().account().accountGeneration();

    page.cloud.signInAs(syncAccount(u"bojan"_s));
    page.settleSync();
    EXPECT_EQ(page.sync().account().accountGeneration(), generation + 1);
    EXPECT_TRUE(page.library().projects.isEmpty());
    EXPECT_TRUE(page.library().loading) << "the new account's visible refresh";
    EXPECT_EQ(page.parts.count(u"teams"_s), 2) << "at start and after the switch";
    EXPECT_EQ(page.refresh().boundOwnerId(), u"bojan"_s);
    // Load 2 is answered by its index below, so it has to exist.
    ASSERT_EQ(page.service->loads.size(), 3);

    // Two projects of the old account arrive late. They must neither appear nor end the loading
    // mark, which belongs to load 2.
    page.answerLoad(1, syncLibrary({ u"hisa"_s, u"vila"_s }, u"ana"_s));
    EXPECT_TRUE(page.library().projects.isEmpty());
    EXPECT_TRUE(page.library().loading);
    page.answerLoad(2, syncLibrary({ u"pisarna"_s }, u"bojan"_s));
    ASSERT_EQ(page.library().projects.size(), 1);
    EXPECT_EQ(page.library().projects.front().projectId, u"pisarna"_s);
    EXPECT_FALSE(page.library().loading);
}

TEST(CloudAccountController, ANewReportOfTheSameAccountKeepsEverythingAndRestoresTheDrafts)
{
    AccountPage page;
    const std::shared_ptr<PageTab> own = page.addOwnTab(u"hisa"_s, true);
    page.show(own);
    page.editing->allowed = true;
    page.parts.clear();
    const qsizetype loads = page.service->loads.size();
    // Kept to compare afterwards: the same watch object means that the subscription was never
    // replaced.
    const std::shared_ptr<FakeSyncService::Watch> watch = page.service->listening();
    // A reference, so reads after the new report give the current counters, while the copies below
    // keep the old ones.
    const CloudAccountState &account = page.sync().account();
    const quint64 changes = account.accountChangeCounter();
    const quint64 generation = account.accountGeneration();
    const quint64 synced = account.syncGeneration();

    // The same id with another e-mail address: still the same account, but the page has to take
    // over the new address.
    page.cloud.signInAs(ViewerCloudAccount{ u"ana"_s, u"ana.novak@example.si"_s });
    page.settleSync();
    // The whole log is compared, so this fixes the order and also rules out any other step, such
    // as clearing the home screen or resetting the sections.
    EXPECT_EQ(*page.parts.log,
        (QStringList{ u"persist hisa"_s, u"cancel publish"_s, u"drafts: account reported"_s,
            u"report ana active"_s, u"schedule publish"_s, u"restore hisa"_s }));
    EXPECT_EQ(page.library().projects.size(), 1);
    EXPECT_TRUE(page.library().live);
    // No new load: the library shown before stays valid and live.
    EXPECT_EQ(page.service->loads.size(), loads);
    EXPECT_EQ(page.service->listening(), watch);
    EXPECT_TRUE(page.page->tabs().view().editMode);
    EXPECT_EQ(page.page->account()->email, u"ana.novak@example.si"_s);
    // A report counts as a change and starts a new sync generation, but the account generation
    // moves only when the account is another one.
    EXPECT_EQ(account.accountChangeCounter(), changes + 1);
    EXPECT_EQ(account.accountGeneration(), generation);
    EXPECT_EQ(account.syncGeneration(), synced + 1);
}

// A sign-in to the account already signed in changes no account: it reloads, visibly, what
// failed asking for a sign-in (the library, whose pass reloads the inbox, else the inbox alone),
// and tells the team projects, which know whether their failure asked for one.
TEST(CloudAccountController, ASignInToTheSameAccountReloadsWhatAskedForIt)
{
    // Each row gives what failed before the sign-in and which reload must follow. In the third row
    // both failed, yet only the library is loaded, since its pass covers the inbox.
    const struct
    {
        const char *name;
        std::optional<ViewerCloudLoadIssue> libraryIssue;
        bool inboxFailedForSignIn;
        bool loadsLibrary;
        bool reloadsInbox;
    } cases[] = {
        { "nothing failed", std::nullopt, false, false, false },
        { "the library was unavailable", ViewerCloudLoadIssue::unavailable, false, false, false },
        { "the library asked", ViewerCloudLoadIssue::signInRequired, true, true, false },
        { "the inbox asked", std::nullopt, true, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each row, so no load or log entry carries over from the one before.
        AccountPage page;
        if (c.libraryIssue) {
            page.refresh().refreshCloudProjects(true);
            // The last load is the refresh just started; it fails with the row's issue. Rows
            // without an issue keep the library from start-up.
            page.service->loads.last().fail(
                std::make_exception_ptr(ViewerCloudLoadException(*c.libraryIssue)));
            page.settleSync();
            ASSERT_EQ(page.library().loadIssue, c.libraryIssue);
        }
        page.parts.inboxFailedForSignIn = c.inboxFailedForSignIn;
        // From here on the log and the load count show only what the sign-in causes.
        page.parts.clear();
        const qsizetype loads = page.service->loads.size();

        // Sends the signal alone, with the account that is already set, so that no change of
        // account goes with it.
        Q_EMIT page.cloud.signedIn(*page.cloud.account());
        page.settleSync();
        EXPECT_EQ(page.service->loads.size(), loads + (c.loadsLibrary ? 1 : 0));
        // The new load is left unanswered, so the loading mark is still on when a reload was
        // started.
        EXPECT_EQ(page.library().loading, c.loadsLibrary) << "a reload shows its loading mark";
        EXPECT_EQ(page.parts.count(u"inbox ana"_s), c.reloadsInbox ? 1 : 0);
        // Expected in every row, even when nothing failed.
        EXPECT_EQ(page.parts.count(u"teams: signed in"_s), 1);
        EXPECT_EQ(page.parts.count(u"teams: account"_s), 0) << "no account changed";
    }
}

TEST(CloudAccountController, AnAccountChangeTakesTheBusyFlagBackOnlyFromItsHolders)
{
    using Kind = PageBusyHolder::Kind;
    // A busy flag held by a known holder must be freed by the switch; one set without a holder
    // belongs to an operation that still has to end it itself.
    const struct
    {
        const char *name;
        std::optional<PageBusyHolder> holder;
        bool busyAfter;
    } cases[] = {
        { "a photo move", PageBusyHolder{ Kind::captureMove, 7 }, false },
        { "a structure publish", PageBusyHolder{ Kind::structurePublish, 2 }, false },
        { "an operation without a holder", std::nullopt, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountPage page;
        PageStatus &status = page.page->status();
        c.holder ? status.holdBusy(*c.holder) : status.setBusy(true);
        page.cloud.signInAs(syncAccount(u"bojan"_s));
        // Checked without settling first: the flag has to be right as soon as the account change
        // returns.
        EXPECT_EQ(status.isBusy(), c.busyAfter);
        EXPECT_EQ(status.busyHolder(), std::nullopt);
        if (c.holder) {
            // Stands for the old operation ending after the switch: its holder is no longer
            // registered, so the release is refused.
            EXPECT_FALSE(status.releaseBusy(*c.holder)) << "the late end changes nothing";
        }
    }
}

TEST(CloudAccountController, DroppingSharedTabsClosesOnlyThoseNotAllowed)
{
    // All allowed: nothing changes.
    AccountPage allowed;
    const std::shared_ptr<PageTab> own = allowed.addOwnTab(u"hisa"_s);
    const std::shared_ptr<PageTab> kept = allowed.addSharedTab(u"skupni"_s, u"ekipa"_s);
    allowed.show(kept);
    // The argument lists the shared projects that may stay. The calls below pass none, so every
    // shared tab has to close.
    allowed.accounts().dropSharedSessions({ kept->view.sharedProject->project().identity() });
    EXPECT_EQ(allowed.page->tabs().tabs(), (PageTabs::TabList{ own, kept }));
    EXPECT_EQ(allowed.page->tabs().activeIndex(), 1);
    EXPECT_FALSE(allowed.page->tabs().isShowingHome());
    EXPECT_EQ(allowed.sharedReleases, 0);

    // The shown shared tab closes: the first own tab is restored behind the home screen.
    AccountPage active;
    const std::shared_ptr<PageTab> first = active.addOwnTab(u"hisa"_s);
    const std::shared_ptr<PageTab> shared = active.addSharedTab(u"skupni"_s, u"ekipa"_s);
    // The shared tab sits between two own tabs, at index 1. The check for index 0 thus tells the
    // first own tab from the neighbour that moves into the freed place.
    const std::shared_ptr<PageTab> second = active.addOwnTab(u"vila"_s);
    active.show(shared);
    active.accounts().dropSharedSessions();
    // The page settles before the clean-up is counted.
    active.settleSync();
    EXPECT_EQ(active.page->tabs().tabs(), (PageTabs::TabList{ first, second }));
    EXPECT_EQ(active.page->tabs().activeIndex(), 0);
    EXPECT_TRUE(active.page->tabs().isShowingHome());
    EXPECT_EQ(active.page->tabs().view().cloudProjectId, u"hisa"_s);
    EXPECT_EQ(active.sharedReleases, 1);

    // An inactive one closes behind the shown tab, which stays shown.
    AccountPage inactive;
    // Placed before the shown tab, so closing it moves that tab from index 1 to 0. The active
    // index has to follow the tab, not keep its number.
    const std::shared_ptr<PageTab> sharedFirst = inactive.addSharedTab(u"skupni"_s, u"ekipa"_s);
    const std::shared_ptr<PageTab> shown = inactive.addOwnTab(u"vila"_s);
    inactive.show(shown);
    inactive.accounts().dropSharedSessions();
    EXPECT_EQ(inactive.page->tabs().tabs(), PageTabs::TabList{ shown });
    EXPECT_EQ(inactive.page->tabs().activeIndex(), 0);
    EXPECT_FALSE(inactive.page->tabs().isShowingHome());

    // The last tab goes: an empty page.
    AccountPage alone;
    alone.show(alone.addSharedTab(u"skupni"_s, u"ekipa"_s));
    alone.accounts().dropSharedSessions();
    EXPECT_TRUE(alone.page->tabs().tabs().isEmpty());
    // -1 means that no tab is active.
    EXPECT_EQ(alone.page->tabs().activeIndex(), -1);
    // The shown view must let go of the shared project too, not just the strip.
    EXPECT_EQ(alone.page->tabs().view().sharedProject, nullptr);
}

} // namespace
} // namespace korvane::cloud_account_controller_test
