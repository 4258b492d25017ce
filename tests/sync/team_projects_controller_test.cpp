// The team-shared projects on the real page over fake team sources and a fake notification
// store: one refresh at a time, tabs that follow what is shared, reopened revisions, archived
// photos hidden, a checked tab reused, and failures that close what they must.
#include "../teams/fake_team_transport.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/viewer_team_exception.h"
#include "cloud_sync_fakes.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "support/package_fixture.h"
#include "sync/page/team_projects_controller.h"
#include "teams/supabase_viewer_team_service.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane::team_projects_controller_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The revision letter is the whole difference between two revisions of one project: it ends the
// backup id and fills the checksum. sharedProject("hisa", 'b') gives the backup id "hisa-b" and a
// sha256 of 64 letters b, while owner, team and project id match those of revision 'a', so both
// count as the same shared project.
ViewerTeamSharedProject sharedProject(const QString &projectId, QChar revision)
{
    ViewerTeamSharedProject project;
    project.teamId = u"ekipa"_s;
    project.teamName = u"Ekipa"_s;
    project.project = { u"bojan"_s, projectId, projectId, std::nullopt };
    project.backup.userId = u"bojan"_s;
    project.backup.projectId = projectId;
    project.backup.id = projectId + u'-' + revision;
    project.backup.sha256 = QString(64, revision);
    project.backup.revisionKey = project.backup.sha256;
    return project;
}

// A package of three photos of `projectId`.
QString packageOf(const QString &projectId, const QString &folder)
{
    // Folders, spaces and captures each carry a project id of their own beside the project's, so
    // all of them are rewritten. Changing the project alone would leave a package whose parts
    // belong to another project.
    PackageFixture fixture = PackageFixture::sample(3);
    fixture.project.id = projectId;
    for (KorvaneFolder &item : fixture.folders) {
        item.projectId = projectId;
    }
    for (KorvaneSpace &space : fixture.spaces) {
        space.projectId = projectId;
    }
    for (FixtureCapture &capture : fixture.captures) {
        capture.capture.projectId = projectId;
    }
    return fixture.writeTo(folder + u"/project.korvane"_s);
}

// The calls of one kind, each settled by the test.
template <typename T>
struct PendingCalls
{
    QList<SharedPromise<T>> calls;

    // The stored promise and the one whose future is returned share a state, so the test can
    // settle the caller's future later through the list. Calls stay in the list after they are
    // settled, which makes count() the number of calls ever made.
    QFuture<T> next()
    {
        SharedPromise<T> promise;
        calls.append(promise);
        return promise.future();
    }
    int count() const { return int(calls.size()); }
    // Needs at least one call, since QList::last() may not be used on an empty list. It reaches
    // the newest call alone; an older one still waiting has to be settled through `calls`.
    const SharedPromise<T> &last() const { return calls.last(); }
};

// The team backend: lists and downloads wait until the test answers; every download is a
// package of three photos in a folder of its own, which the opened project's clean-up deletes.
class FakeTeamSources : public TeamProjectSources
{
public:
    // The directory is kept by reference and has to exist whenever a project is opened.
    explicit FakeTeamSources(const QTemporaryDir &dir)
        : m_dir(dir)
    {
    }

    bool isAvailable() const override { return true; }
    QFuture<ViewerTeamOverview> listTeams() override { return teams.next(); }
    QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() override { return shared.next(); }
    QFuture<std::shared_ptr<ViewerTeamOpenedProject>> openSharedProject(
        const ViewerTeamSharedProject &project) override
    {
        // Recorded before the failure is decided, so a failed open counts in `opened` too, though
        // it adds nothing to `folders`. The folder number comes from this count: if the third open
        // fails, the fourth one lands in shared-4, and no folder name is used twice.
        opened.append(project);
        if (failOpen) {
            return failedFuture<std::shared_ptr<ViewerTeamOpenedProject>>(
                std::make_exception_ptr(Failure(u"Prenos je prekinjen."_s)));
        }
        const QString folder = m_dir.filePath(u"shared-"_s + QString::number(opened.size()));
        QDir().mkpath(folder);
        folders.append(folder);
        // packageProjectId changes just the id written inside the package. The opened project
        // still carries the project that was asked for, which is how a test makes the two
        // disagree.
        const QString file =
            packageOf(packageProjectId.value_or(project.project.projectId), folder);
        return QtFuture::makeReadyFuture(
            std::make_shared<ViewerTeamOpenedProject>(project, file, folder));
    }
    // The backend's reading now: a conflict once the revision moved on.
    QFuture<ViewerTeamSharedProject> revalidateSharedProject(
        const std::shared_ptr<ViewerTeamOpenedProject> &project) override
    {
        // Counted before the outcome is known, so a check that ends in a conflict is included.
        ++revalidations;
        // A project without an entry in `current` reads as unchanged. Tests move a revision on by
        // inserting a newer project under the same identity.
        const ViewerTeamSharedProject now =
            current.value(project->project().identity(), project->project());
        // The checksum alone decides about a conflict. A change in the archived photos with the
        // same checksum comes back as a normal, fresher reading.
        if (now.backup.sha256 != project->project().backup.sha256) {
            return failedFuture<ViewerTeamSharedProject>(
                ViewerTeamException(ViewerTeamFailure::conflict));
        }
        return QtFuture::makeReadyFuture(now);
    }

    QHash<QString, ViewerTeamSharedProject> current; // by identity

    PendingCalls<ViewerTeamOverview> teams;
    PendingCalls<QList<ViewerTeamSharedProject>> shared;
    QList<ViewerTeamSharedProject> opened;
    QStringList folders;
    int revalidations = 0;
    bool failOpen = false;
    std::optional<QString> packageProjectId; // the downloads' package project, when another

private:
    const QTemporaryDir &m_dir;
};

// Reports every project it is shown as new and counts the acknowledgements. The count lives with
// the test and is reached through a pointer, because the store itself is handed over to whoever
// called the factory.
class CountingNotificationStore : public PageTeamNotificationStore
{
public:
    explicit CountingNotificationStore(int *acknowledged)
        : m_acknowledged(acknowledged)
    {
    }
    QFuture<ViewerTeamProjectNotifications> observe(
        const QString &, const QList<ViewerTeamSharedProject> &projects) override
    {
        ViewerTeamProjectNotifications notifications;
        for (const ViewerTeamSharedProject &project : projects) {
            // The key is owner and project, such as "bojan/hisa", so a project listed twice still
            // gives one entry.
            notifications.newProjects.insert(project.project.projectKey());
        }
        return QtFuture::makeReadyFuture(notifications);
    }
    QFuture<ViewerTeamProjectNotifications> acknowledge(
        const QString &, const QList<ViewerTeamSharedProject> &) override
    {
        // Counts calls, not projects: one acknowledgement of several projects adds one.
        ++*m_acknowledged;
        return QtFuture::makeReadyFuture(ViewerTeamProjectNotifications());
    }

private:
    int *m_acknowledged;
};

// A page signed in and loaded, with its first team refresh already answered with no projects.
// Tests then move it on with refreshWith() and open(), which wait until the page is idle again, or
// call the controller directly when they need to look at a refresh while it runs.
struct TeamPage : SyncPageFixture
{
    QTemporaryDir downloads;
    // Declared after `downloads`, because members are initialized in order and the sources bind a
    // reference to that directory.
    std::shared_ptr<FakeTeamSources> sources = std::make_shared<FakeTeamSources>(downloads);
    // Not owned: the parts given to the page hold the controller, and this pointer is set when the
    // hook in the constructor runs.
    TeamProjectsController *teams = nullptr;
    int acknowledged = 0;

    TeamPage()
    {
        // Both hooks are set before make(), which builds the page; `teams` is null until the
        // second one has run.
        teamNotificationStore = [this](const QString &) {
            return std::make_unique<CountingNotificationStore>(&acknowledged);
        };
        realParts = [this](CloudSyncParts &parts, KorvaneViewerPage &page) {
            auto controller = std::make_shared<TeamProjectsController>(page, sources);
            teams = controller.get();
            parts.teams = controller;
        };
        make();
        answerLoad(0, syncLibrary({}, u"ana"_s));
        answerTeams({}); // the page's start refreshes its teams
    }

    // Answers the newest team refresh with `projects`.
    void answerTeams(const QList<ViewerTeamSharedProject> &projects)
    {
        // The wait matters for the page's own first refresh, which may not have asked yet. Later
        // the count is above zero from the start, so refreshWith() checks for its new call itself
        // before it comes here.
        ASSERT_TRUE(runUntil([&] { return sources->shared.count() > 0; }));
        // The backend's current reading is moved on before the lists are answered, so a tab that
        // is checked or reopened because of this answer already meets the new revision. Entries
        // are added or replaced but not removed when a project is missing from `projects`.
        for (const ViewerTeamSharedProject &project : projects) {
            sources->current.insert(project.identity(), project);
        }
        // A refresh asks for both lists, so both are answered. The overview is empty as these
        // tests look at the projects.
        sources->teams.last().resolve(ViewerTeamOverview());
        sources->shared.last().resolve(projects);
        settleSync();
    }

    void refreshWith(const QList<ViewerTeamSharedProject> &projects)
    {
        const int before = sources->shared.count();
        const QFuture<void> done = teams->refreshTeamProjects(true);
        // The request has to be made within the call itself. Without this check answerTeams()
        // would settle the promise of an earlier refresh and the new one would wait forever.
        ASSERT_EQ(sources->shared.count(), before + 1);
        answerTeams(projects);
        ASSERT_TRUE(waitFor(done));
        settleUntilIdle();
    }

    void open(const ViewerTeamSharedProject &project, bool acknowledge = true)
    {
        // `acknowledge` says whether opening marks the project as read; the notification store's
        // counter shows the result.
        ASSERT_TRUE(waitFor(teams->openSharedProject(project, acknowledge)));
        settleUntilIdle();
    }

    void settleUntilIdle()
    {
        // The result of the wait is not checked here: a page that stays busy shows up in the
        // assertions of the calling test.
        runUntil([&] { return !page->status().isBusy(); });
        settleSync();
    }

    // In the order of the tab strip, so a comparison with a list also checks that a reopened tab
    // kept its place. Tabs that are not team-shared are skipped before their shared project is
    // read.
    QStringList sharedTabs() const
    {
        QStringList identities;
        for (const auto &tab : page->tabs().tabs()) {
            if (tab->isTeamShared()) {
                identities.append(tab->view.sharedProject->project().identity());
            }
        }
        return identities;
    }
};

// The lists of a real team service; shared projects are not opened here.
class ServiceTeamSources : public TeamProjectSources
{
public:
    explicit ServiceTeamSources(ViewerTeamService &service)
        : m_service(service)
    {
    }

    bool isAvailable() const override { return true; }
    QFuture<ViewerTeamOverview> listTeams() override { return m_service.listTeams(); }
    QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() override
    {
        return m_service.listSharedProjects();
    }
    QFuture<std::shared_ptr<ViewerTeamOpenedProject>> openSharedProject(
        const ViewerTeamSharedProject &) override
    {
        return failedFuture<std::shared_ptr<ViewerTeamOpenedProject>>(
            ViewerTeamException(ViewerTeamFailure::unavailable));
    }
    QFuture<ViewerTeamSharedProject> revalidateSharedProject(
        const std::shared_ptr<ViewerTeamOpenedProject> &) override
    {
        return failedFuture<ViewerTeamSharedProject>(
            ViewerTeamException(ViewerTeamFailure::unavailable));
    }

private:
    ViewerTeamService &m_service;
};

// A second window: it starts signed out (the first holds the session), so its team service is
// made before the sign-in, and the page, whose listener connected first, hears of a sign-in
// before the service does.
struct SecondWindow : SyncPageFixture
{
    // Owned by teamService, which takes it over in the next initializer, so this member has to
    // come first. The plain pointer stays for the tests to read calls and answer them.
    FakeTeamTransport *transport = new FakeTeamTransport;
    SupabaseViewerTeamService teamService{ std::unique_ptr<ViewerTeamTransport>(transport) };
    TeamProjectsController *teams = nullptr;

    SecondWindow()
    {
        realParts = [this](CloudSyncParts &parts, KorvaneViewerPage &made) {
            auto controller = std::make_shared<TeamProjectsController>(
                made, std::make_shared<ServiceTeamSources>(teamService));
            teams = controller.get();
            parts.teams = controller;
        };
        // Signed out before the page is made, so its start finds no account to load teams for.
        cloud.signInAs(std::nullopt);
        make();
    }

    // The page belongs to the base class, whose members are destroyed after those of this struct.
    // Without the reset here it would outlive teamService, which its controller's sources refer
    // to.
    ~SecondWindow() { page.reset(); } // before the service its sources use

    void signInAs(const QString &id)
    {
        // The order makes the page hear first: the transport already reports the new account, then
        // the cloud tells the page, and switchTo() comes last. Switching the transport earlier
        // would lose the order of events this window is meant to produce.
        transport->account = id;
        cloud.signInAs(syncAccount(id));
        transport->switchTo(id);
        settleSync();
    }

    // Answers the two team calls from `first` on: with one team, or none.
    void answerTeamCalls(qsizetype first, bool withTeam)
    {
        const Json teamList = withTeam
            ? Json::array({ Json{ { "id", "2f1c6a55-5d0e-4c43-9f8e-3b7a0f1d2c4b" },
                { "name", "Ekipa Sever" }, { "role", "owner" } } })
            : Json::array();
        // Both calls must already have been made; the tests check the number of calls first. Each
        // is answered by its name, so it does not matter which of the two was sent first.
        for (qsizetype i = first; i < first + 2; ++i) {
            const FakeTeamTransport::Call &call = transport->calls[i];
            call.reply.resolve(call.name == u"viewer_team_list"_s
                    ? Json{ { "teams", teamList }, { "invitations", Json::array() } }
                    : Json{ { "projects", Json::array() } });
        }
        settleSync();
    }
};

TEST(TeamProjectsController, ASignInLoadsTheTeamsOfTheAccountSignedInWithoutAFalseAlarm)
{
    SecondWindow window;
    ASSERT_TRUE(window.transport->calls.isEmpty()) << "signed out, nothing is loaded";
    window.signInAs(u"ana"_s);
    // Two calls are one refresh, the team list and the project list. Four would mean that the
    // sign-in had started a second load.
    ASSERT_EQ(window.transport->calls.size(), 2);
    window.answerTeamCalls(0, true);
    EXPECT_EQ(window.teams->fields().errorText, std::nullopt);
    ASSERT_TRUE(window.teams->fields().overview);
    EXPECT_EQ(window.teams->fields().overview->teams.size(), 1);

    // Another account while a load runs: the section shows the new account's teams, not what
    // the load of the account before answered.
    const QFuture<void> running = window.teams->refreshTeamProjects(true);
    ASSERT_EQ(window.transport->calls.size(), 4);
    window.signInAs(u"bor"_s);
    // The calls are now three pairs: 0 and 1 from the first sign-in, 2 and 3 from the refresh
    // still running for ana, 4 and 5 for bor. The change of account does not wait for the older
    // pair.
    ASSERT_EQ(window.transport->calls.size(), 6);
    // The newer load is answered first and the older one last, with a team in it. If the late
    // answer were taken, the overview would hold one team instead of none.
    window.answerTeamCalls(4, false);
    window.answerTeamCalls(2, true);
    ASSERT_TRUE(waitFor(running));
    EXPECT_EQ(window.teams->fields().errorText, std::nullopt);
    ASSERT_TRUE(window.teams->fields().overview);
    EXPECT_TRUE(window.teams->fields().overview->teams.isEmpty());
}

TEST(TeamProjectsController, ASecondRefreshWhileOneRunsAsksNothingAndReturnsAtOnce)
{
    TeamPage page;
    // The page's start has already asked for the lists, so the counts are compared with this one
    // and not with zero.
    const int before = page.sources->shared.count();
    const QFuture<void> first = page.teams->refreshTeamProjects(false);
    const QFuture<void> second = page.teams->refreshTeamProjects(false);
    // The second future says nothing about the refresh that runs: it is finished while the lists
    // still wait. Whoever needs the end of the running refresh uses refreshCompletion(), which is
    // still pending below.
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(page.sources->shared.count(), before + 1);
    EXPECT_EQ(page.sources->teams.count(), before + 1);
    EXPECT_TRUE(page.teams->fields().loading);
    EXPECT_FALSE(page.teams->refreshCompletion().isFinished());
    page.answerTeams({ sharedProject(u"hisa"_s, u'a') });
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(page.teams->fields().loading);
    EXPECT_TRUE(page.teams->refreshCompletion().isFinished());
    EXPECT_EQ(page.teams->fields().notifications.newProjects, QSet<QString>({ u"bojan/hisa"_s }));
}

TEST(TeamProjectsController, ATabFollowsItsSharedProjectUntilItIsNoLongerShared)
{
    TeamPage page;
    const ViewerTeamSharedProject hisa = sharedProject(u"hisa"_s, u'a');
    const ViewerTeamSharedProject vrt = sharedProject(u"vrt"_s, u'a');
    page.refreshWith({ hisa, vrt });
    ASSERT_FALSE(page.page->status().isBusy());
    ASSERT_TRUE(page.page->account());
    ASSERT_FALSE(page.teams->fields().openingIdentity);
    page.open(vrt);
    ASSERT_EQ(page.sources->opened.size(), 1);
    ASSERT_EQ(page.sharedTabs().size(), 1)
        << page.page->status().text().toStdString() << " "
        << page.teams->fields().errorText.value_or(u"-"_s).toStdString();
    page.open(hisa);
    ASSERT_EQ(page.sharedTabs(), QStringList({ vrt.identity(), hisa.identity() }));
    // One for each project opened so far, as open() acknowledges unless told otherwise.
    EXPECT_EQ(page.acknowledged, 2);
    EXPECT_FALSE(page.page->tabs().isShowingHome());

    // Activating the shown project's tab checks it again; nothing changed, nothing downloads.
    page.open(hisa);
    // The total is one, so the two first openings were downloads without a check of this kind.
    EXPECT_EQ(page.sources->revalidations, 1);
    EXPECT_EQ(page.sources->opened.size(), 2);
    EXPECT_EQ(page.page->tabs().view().sharedProject->project().identity(), hisa.identity());

    // A new revision with an archived photo: the shown tab is reopened, not marked as read,
    // and the photo is hidden.
    ViewerTeamSharedProject newer = sharedProject(u"hisa"_s, u'b');
    newer.archivedPhotoIds = { u"capture-1"_s };
    // Taken before the refresh, while hisa is the project downloaded last; reopening it adds a
    // folder to the list.
    const QString oldFolder = page.sources->folders.last();
    const int acknowledged = page.acknowledged;
    page.refreshWith({ newer, vrt });
    // The reopening is work of its own that the refresh sets off, so the test waits for the third
    // download and for the opening to end, not just for the refresh.
    ASSERT_TRUE(runUntil(
        [&] { return page.sources->opened.size() == 3 && !page.teams->fields().openingIdentity; }));
    page.settleUntilIdle();
    EXPECT_EQ(page.sharedTabs(), QStringList({ vrt.identity(), hisa.identity() }))
        << page.page->status().text().toStdString();
    EXPECT_EQ(page.page->tabs().view().sharedProject->project().backup.sha256, newer.backup.sha256);
    EXPECT_EQ(page.acknowledged, acknowledged) << "a reopened revision stays unread";
    // The folder goes when the replaced project is cleaned up, which may come after the new tab is
    // shown, hence the wait.
    EXPECT_TRUE(runUntil([&] { return !QDir(oldFolder).exists(); })) << "the old download went";
    // An id is all these captures have: visibility is decided by whether the shown project's
    // archived photos list it. Here capture-1 is listed and capture-0 is not.
    ViewerCapture archived;
    archived.capture.id = u"capture-1"_s;
    ViewerCapture kept;
    kept.capture.id = u"capture-0"_s;
    EXPECT_FALSE(page.teams->isSharedCaptureVisible(archived));
    EXPECT_TRUE(page.teams->isSharedCaptureVisible(kept));

    // No longer shared: the shown tab closes and the home screen shows.
    const quint64 access = page.teams->teamAccessGeneration();
    page.refreshWith({ vrt });
    EXPECT_EQ(page.sharedTabs(), QStringList({ vrt.identity() }));
    EXPECT_TRUE(page.page->tabs().isShowingHome());
    EXPECT_GT(page.teams->teamAccessGeneration(), access);
}

TEST(TeamProjectsController, AFailedRefreshShowsItsTextAndClosesEverySharedTab)
{
    TeamPage page;
    const ViewerTeamSharedProject hisa = sharedProject(u"hisa"_s, u'a');
    page.refreshWith({ hisa });
    page.open(hisa);
    ASSERT_EQ(page.sharedTabs().size(), 1);

    // A failure of any plain kind gets the text about the connection, not its own message
    // "socket". A required sign-in has a text of its own.
    const struct
    {
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        { std::make_exception_ptr(Failure(u"socket"_s)),
            u"Ekipe trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s },
        { std::make_exception_ptr(ViewerTeamException(ViewerTeamFailure::signInRequired)),
            u"Za dostop do ekipe se ponovno prijavi."_s },
    };
    for (const auto &failed : cases) {
        SCOPED_TRACE(failed.text.toStdString());
        const QFuture<void> done = page.teams->refreshTeamProjects(false);
        // The team list succeeds and the project list fails: one failed half is enough to fail the
        // whole refresh.
        page.sources->teams.last().resolve(ViewerTeamOverview());
        page.sources->shared.last().fail(failed.failure);
        ASSERT_TRUE(waitFor(done));
        page.settleUntilIdle();
        EXPECT_EQ(page.teams->fields().errorText, failed.text);
        EXPECT_TRUE(page.teams->fields().sharedProjects.isEmpty());
        EXPECT_TRUE(page.sharedTabs().isEmpty());
    }
}

// A sign-in reloads the team projects, visibly, only after a failure that asked for one; a
// refresh still running with the ended session is followed by the reload once it ends.
TEST(TeamProjectsController, ASignInReloadsOnlyAfterAFailureThatAskedForIt)
{
    const ViewerTeamSharedProject hisa = sharedProject(u"hisa"_s, u'a');
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        bool reloads;
    } cases[] = {
        { "no connection", std::make_exception_ptr(Failure(u"socket"_s)), false },
        { "the team call",
            std::make_exception_ptr(ViewerTeamException(ViewerTeamFailure::signInRequired)), true },
        { "a load",
            std::make_exception_ptr(ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired)),
            true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new page, so an error left by the case before cannot cause the reload.
        TeamPage page;
        const QFuture<void> failed = page.teams->refreshTeamProjects(false);
        page.sources->teams.last().resolve(ViewerTeamOverview());
        page.sources->shared.last().fail(c.failure);
        ASSERT_TRUE(waitFor(failed));
        page.settleUntilIdle();
        ASSERT_TRUE(page.teams->fields().errorText);
        const int before = page.sources->shared.count();

        // The same account signs in again, so a reload here comes from the remembered failure and
        // not from a change of account.
        Q_EMIT page.cloud.signedIn(*page.cloud.account());
        page.settleSync();
        ASSERT_EQ(page.sources->shared.count(), before + (c.reloads ? 1 : 0));
        if (c.reloads) {
            EXPECT_TRUE(page.teams->fields().loading);
            // The old error goes as soon as the reload starts, before any answer has come.
            EXPECT_FALSE(page.teams->fields().errorText);
            page.answerTeams({ hisa });
            page.settleUntilIdle();
            EXPECT_EQ(page.teams->fields().sharedProjects.size(), 1);
        }
    }

    TeamPage page;
    const QFuture<void> failed = page.teams->refreshTeamProjects(false);
    page.sources->teams.last().resolve(ViewerTeamOverview());
    page.sources->shared.last().fail(
        std::make_exception_ptr(ViewerTeamException(ViewerTeamFailure::signInRequired)));
    ASSERT_TRUE(waitFor(failed));
    page.settleUntilIdle();
    const QFuture<void> running = page.teams->refreshTeamProjects(true);
    // Taken after the refresh has started, so it includes the running one; the reload is the
    // single call that comes on top of it.
    const int before = page.sources->shared.count();
    Q_EMIT page.cloud.signedIn(*page.cloud.account());
    page.settleSync();
    EXPECT_EQ(page.sources->shared.count(), before) << "one refresh at a time";
    page.sources->teams.last().resolve(ViewerTeamOverview());
    // The refresh begun with the old session ends in a failure of its own. The reload must still
    // follow, and its success clears the error.
    page.sources->shared.last().fail(
        std::make_exception_ptr(ViewerTeamException(ViewerTeamFailure::accountChanged)));
    ASSERT_TRUE(waitFor(running));
    page.settleSync();
    ASSERT_EQ(page.sources->shared.count(), before + 1) << "the reload follows the ended refresh";
    page.answerTeams({ hisa });
    page.settleUntilIdle();
    EXPECT_FALSE(page.teams->fields().errorText);
    EXPECT_EQ(page.teams->fields().sharedProjects.size(), 1);
}

TEST(TeamProjectsController, AFailedOpenClosesOnlyThatProjectsTabsAndLeavesNoDownload)
{
    TeamPage page;
    const ViewerTeamSharedProject hisa = sharedProject(u"hisa"_s, u'a');
    const ViewerTeamSharedProject vrt = sharedProject(u"vrt"_s, u'a');
    page.refreshWith({ hisa, vrt });
    page.open(hisa);
    page.open(vrt);
    ASSERT_EQ(page.sharedTabs().size(), 2);

    // A new revision of hisa whose download fails: only the tab of hisa closes.
    const ViewerTeamSharedProject newer = sharedProject(u"hisa"_s, u'c');
    // Only the backend's reading moves on; the page still lists revision 'a', as after a change it
    // has not refreshed yet.
    page.sources->current.insert(newer.identity(), newer);
    page.sources->failOpen = true;
    const quint64 access = page.teams->teamAccessGeneration();
    page.open(newer);
    EXPECT_EQ(page.teams->fields().errorText,
        u"Skupnega projekta ni mogoče odpreti. Preveri dostop in povezavo."_s);
    EXPECT_EQ(page.sharedTabs(), QStringList({ vrt.identity() }));
    EXPECT_EQ(page.teams->fields().openingIdentity, std::nullopt);
    EXPECT_GT(page.teams->teamAccessGeneration(), access) << "the failed access counts";

    // A download the page does not take (another project's package) is deleted.
    page.sources->failOpen = false;
    // The page asks for klet and receives a package that says drug, so no tab opens for it.
    ViewerTeamSharedProject foreign = sharedProject(u"klet"_s, u'a');
    page.sources->current.insert(foreign.identity(), foreign);
    page.sources->packageProjectId = u"drug"_s;
    page.open(foreign);
    EXPECT_EQ(page.sharedTabs(), QStringList({ vrt.identity() }));
    // The last folder is the one made for klet, since the failed open before it created none.
    EXPECT_TRUE(runUntil([&] { return !QDir(page.sources->folders.last()).exists(); }));

    // The page's end: what ran for team access no longer counts.
    const quint64 beforeEnd = page.teams->teamAccessGeneration();
    page.page->dispose();
    EXPECT_GT(page.teams->teamAccessGeneration(), beforeEnd);
}

// A new revision of the shown shared project reopens its tab as it was: the same capture when
// it still shows, never one the owner archived, and the project grid when that was shown.
TEST(TeamProjectsController, AReopenedTabKeepsItsGridOrReselectsItsCapture)
{
    TeamPage page;
    page.refreshWith({ sharedProject(u"hisa"_s, u'a') });
    page.open(sharedProject(u"hisa"_s, u'a'));
    ASSERT_EQ(page.sharedTabs().size(), 1);
    const auto reopenWith = [&](const ViewerTeamSharedProject &newer) {
        // Counted anew each time, so the wait below is for the one download this reopening causes:
        // from 1 to 2 the first time, then from 2 to 3.
        const qsizetype downloads = page.sources->opened.size();
        // Cleared so that a selection found afterwards can come only from the reopening.
        page.editing->selected.reset();
        page.refreshWith({ newer });
        EXPECT_TRUE(runUntil([&] {
            return page.sources->opened.size() == downloads + 1
                && !page.teams->fields().openingIdentity;
        }));
        page.settleUntilIdle();
        EXPECT_EQ(page.sharedTabs(), QStringList({ newer.identity() }));
        EXPECT_EQ(
            page.page->tabs().view().sharedProject->project().backup.sha256, newer.backup.sha256);
    };

    // A copy, because the tab gets another package when it is reopened while this capture is used
    // through the whole test.
    const ViewerCapture second = page.page->tabs().view().package->captures.at(1);
    page.page->tabs().view().projectGridOpen = false; // a photo shown, not the grid
    page.page->tabs().view().selectedCapture = second;
    reopenWith(sharedProject(u"hisa"_s, u'b'));
    EXPECT_EQ(page.editing->selected, second.capture.id);

    ViewerTeamSharedProject archived = sharedProject(u"hisa"_s, u'c');
    archived.archivedPhotoIds = { second.capture.id };
    // Set again, since the reopened tab has a view state of its own that need not match the one
    // set up before.
    page.page->tabs().view().projectGridOpen = false;
    page.page->tabs().view().selectedCapture = second;
    reopenWith(archived);
    // Only the archived photo is ruled out; which photo is selected instead, if any, is left open.
    EXPECT_NE(page.editing->selected, std::optional(second.capture.id));

    page.page->tabs().view().projectGridOpen = true;
    page.page->tabs().view().selectedCapture = second;
    // Revision 'd' archives nothing, so the photo could be selected again; the open grid is the
    // one reason it is not.
    reopenWith(sharedProject(u"hisa"_s, u'd'));
    EXPECT_NE(page.editing->selected, std::optional(second.capture.id))
        << "the grid, not the photo chosen before";
    EXPECT_TRUE(page.page->tabs().view().projectGridOpen);
}

} // namespace
} // namespace korvane::team_projects_controller_test
