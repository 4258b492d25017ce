// Team invitations and the teams dialog on a fake page: sign-in first when signed out, a change
// of account that reopens the dialog for the new user, the continuation after an acceptance,
// the three messages and the teams dialog shown once at a time.
#include "support/event_waits.h"
#include "sync/page/team_invitation_controller.h"
#include "sync/page/team_invitation_page.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace korvane::team_invitation_controller_test {
namespace {

using namespace Qt::StringLiterals;

// Runs the controller against an in-memory page that logs calls and hands out dialog futures which
// stay open until the test ends them. A test starts a flow with openPending or showTeams, reads
// the recorded request, fires its callbacks as the dialog would, and then calls close or fail,
// which let the event loop run so that the controller can continue. The pending invitation, the
// account and its ticket live in the page, where the tests change them mid-flow and check what the
// controller left behind.
const QString kInvitation = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

struct FakeInvitationPage : TeamInvitationPage
{
    bool mounted = true;
    bool cloud = true;
    bool teamService = true;
    std::optional<QString> pending = kInvitation;
    std::optional<QString> account = u"ana"_s;
    // Goes up together with an account change made while a flow is running, so the controller can
    // tell that the user is no longer the one it started with.
    quint64 ticket = 1;
    // What the user does in the cloud dialog: none: closes it.
    std::optional<QString> signInAs;
    QList<TeamDialogRequest> dialogs;
    // Grows in step with dialogs, so the last entry belongs to the newest request. The promises
    // are held by shared pointer because QPromise can be moved but not copied.
    QList<std::shared_ptr<QPromise<bool>>> openDialogs;
    QStringList calls;
    QList<ViewerTeamSharedProject> shared;

    bool isMounted() const override { return mounted; }
    bool isBusy() const override { return false; }
    bool isCloudDialogOpen() const override { return false; }
    bool isSiblingLaunchPending() const override { return false; }
    bool isTopmost() const override { return true; }
    std::optional<QString> pendingInvitationId() const override { return pending; }
    void clearPendingInvitation() override { pending.reset(); }
    void showHome() override { calls << u"home"_s; }
    void updateScreen() override { }
    bool hasCloudService() const override { return cloud; }
    std::optional<QString> signedInAccountId() const override { return account; }
    quint64 accountTicket() const override { return ticket; }
    QFuture<void> showCloudProjects(bool resumeInvitation) override
    {
        // Checked inside the fake, so it holds for each test whose flow reaches the cloud dialog.
        EXPECT_FALSE(resumeInvitation);
        calls << u"cloud dialog"_s;
        if (signInAs) {
            // The exchange uses the answer up: one sign-in per assignment, and a later cloud
            // dialog counts as cancelled unless the test sets signInAs again.
            account = std::exchange(signInAs, std::nullopt);
            ++ticket;
        }
        return QtFuture::makeReadyFuture();
    }
    bool hasTeamService() const override { return teamService; }
    std::optional<QString> teamServiceAccountId() const override
    {
        // Follows the signed-in account, so the two never disagree while the team service exists.
        return teamService ? account : std::nullopt;
    }
    QFuture<bool> showTeamDialog(const TeamDialogRequest &request) override
    {
        dialogs.append(request);
        openDialogs.append(std::make_shared<QPromise<bool>>());
        // Started but without a result, the future stays pending until close or fail, which is how
        // a test holds a dialog open.
        openDialogs.last()->start();
        return openDialogs.last()->future();
    }
    bool isTeamRefreshRunning() const override { return false; }
    std::optional<QFuture<void>> teamRefreshCompletion() const override { return std::nullopt; }
    QFuture<void> refreshTeamProjects(bool background) override
    {
        calls << (background ? u"refresh in background"_s : u"refresh"_s);
        return QtFuture::makeReadyFuture();
    }
    std::optional<ViewerTeamSharedProject> sharedProject(
        const QString &teamId, const QString &projectId) const override
    {
        // Both ids must match. With only t1/p1 listed, a lookup of t1/gone finds nothing.
        for (const ViewerTeamSharedProject &project : shared) {
            if (project.teamId == teamId && project.project.projectId == projectId) {
                return project;
            }
        }
        return std::nullopt;
    }
    bool hasTeamError() const override { return false; }
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override
    {
        calls << u"open "_s + project.project.projectId;
        return QtFuture::makeReadyFuture();
    }
    void showSharedProjects(const QString &teamId) override { calls << u"team "_s + teamId; }

    // Closes the last dialog: accepted (after its acceptance callback) or not. Its end reaches
    // the controller from the event loop.
    void close(bool accepted)
    {
        // The result has to be added before finish, because a finished promise takes no more
        // results.
        openDialogs.last()->addResult(accepted);
        openDialogs.last()->finish();
        testing::settle();
    }
    void fail()
    {
        // The future ends with an exception in place of an answer, as if the dialog itself had
        // broken.
        openDialogs.last()->setException(std::make_exception_ptr(std::runtime_error("x")));
        openDialogs.last()->finish();
        testing::settle();
    }
};

struct Fixture
{
    Fixture()
    {
        auto made = std::make_unique<FakeInvitationPage>();
        // The raw pointer is taken before ownership moves to the controller, so page may be used
        // only while the controller is alive.
        page = made.get();
        controller = std::make_unique<TeamInvitationController>(std::move(made));
    }
    FakeInvitationPage *page = nullptr;
    std::unique_ptr<TeamInvitationController> controller;
};

ViewerTeamSharedProject sharedProject(const char *teamId, const char *projectId)
{
    ViewerTeamSharedProject project;
    project.teamId = QString::fromUtf8(teamId);
    project.project.projectId = QString::fromUtf8(projectId);
    return project;
}

TEST(TeamInvitationController, MessagesWithoutTheCloudOrTheTeamService)
{
    for (const bool noCloud : { true, false }) {
        SCOPED_TRACE(noCloud ? "no cloud service" : "no team service");
        Fixture f;
        f.page->cloud = !noCloud;
        // In the first round both services are missing, which shows that the message about the
        // cloud takes precedence.
        f.page->teamService = false;
        f.controller->openPending(false);
        EXPECT_EQ(f.controller->message(),
            noCloud ? TeamInvitationController::kNoCloudMessage
                    : TeamInvitationController::kNoTeamServiceMessage);
        EXPECT_FALSE(f.controller->isHandling());
        EXPECT_EQ(f.page->pending, kInvitation);
        EXPECT_TRUE(f.page->dialogs.isEmpty());
    }
}

TEST(TeamInvitationController, SignedOutTheCloudDialogComesFirst)
{
    Fixture f;
    f.page->account.reset();
    f.page->signInAs = u"ana"_s;
    f.controller->openPending(false);
    EXPECT_TRUE(f.controller->isHandling());
    // The fake's cloud dialog ends at once, so the whole chain up to the team dialog is expected
    // without settling the event loop.
    EXPECT_EQ(f.page->calls, (QStringList{ u"home"_s, u"cloud dialog"_s }));
    ASSERT_EQ(f.page->dialogs.size(), 1);
    EXPECT_EQ(f.page->dialogs[0].accountId, u"ana"_s);
    EXPECT_EQ(f.page->dialogs[0].invitationId, kInvitation);

    // Closed without an acceptance: the invitation stays pending.
    f.page->close(false);
    EXPECT_FALSE(f.controller->isHandling());
    EXPECT_EQ(f.page->pending, kInvitation);
}

TEST(TeamInvitationController, ChangingTheAccountReopensTheDialogForTheNewUser)
{
    for (const bool signsIn : { true, false }) {
        SCOPED_TRACE(signsIn ? "another user signs in" : "the cloud dialog is cancelled");
        Fixture f;
        f.controller->openPending(false);
        ASSERT_EQ(f.page->dialogs.size(), 1);
        // The callback alone does not switch the user. The new sign-in is set after it and before
        // the close, so the cloud dialog has to follow the end of the team dialog.
        f.page->dialogs[0].onChangeAccount();
        if (signsIn) {
            f.page->signInAs = u"bor"_s;
        }
        f.page->close(false);
        EXPECT_TRUE(f.page->calls.contains(u"cloud dialog"_s));
        EXPECT_EQ(f.page->pending, kInvitation);
        // The second dialog appears only after a new sign-in; a cancelled cloud dialog ends the
        // flow with the invitation still pending.
        ASSERT_EQ(f.page->dialogs.size(), signsIn ? 2 : 1);
        if (signsIn) {
            EXPECT_EQ(f.page->dialogs[1].accountId, u"bor"_s);
            EXPECT_TRUE(f.controller->isHandling());
        } else {
            EXPECT_FALSE(f.controller->isHandling());
        }
    }
}

TEST(TeamInvitationController, AnAcceptanceOpensTheOneProjectOrShowsTheTeam)
{
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        { u"p1"_s, u"open p1"_s }, // the invitation covered one project
        { std::nullopt, u"team t1"_s }, // several projects
        { u"gone"_s, u"team t1"_s }, // not listed after the refresh
    };
    for (const auto &[projectId, outcome] : cases) {
        SCOPED_TRACE(outcome.toStdString());
        Fixture f;
        f.page->shared = { sharedProject("t1", "p1") };
        f.controller->openPending(false);
        // The callback carries the team and project, while the dialog's result says only that it
        // was accepted, so the callback must come before the close.
        f.page->dialogs[0].onAccepted(u"t1"_s, projectId);
        f.page->close(true);
        EXPECT_FALSE(f.page->pending.has_value());
        EXPECT_FALSE(f.controller->isHandling());
        // The exact list also fixes the order: the refresh comes before the project lookup's
        // outcome, so a newly shared project can be found.
        EXPECT_EQ(f.page->calls, (QStringList{ u"home"_s, u"refresh in background"_s, outcome }));
    }
}

TEST(TeamInvitationController, AFailingDialogKeepsTheInvitationPending)
{
    Fixture f;
    f.controller->openPending(false);
    f.page->fail();
    EXPECT_EQ(f.controller->message(), TeamInvitationController::kFailedMessage);
    // A failure must not use up the invitation, so that it can still be opened later.
    EXPECT_EQ(f.page->pending, kInvitation);
    EXPECT_FALSE(f.controller->isHandling());
}

TEST(TeamInvitationController, AnAcceptanceUnderAnotherAccountChangesNothing)
{
    Fixture f;
    f.controller->openPending(false);
    f.page->dialogs[0].onAccepted(u"t1"_s, u"p1"_s);
    // The switch falls between the acceptance and the end of the dialog: accepted as ana with
    // ticket 1, finished as bor with ticket 2. The continuation is then dropped, with no refresh
    // and the invitation kept.
    f.page->account = u"bor"_s;
    ++f.page->ticket;
    f.page->close(true);
    EXPECT_EQ(f.page->pending, kInvitation);
    EXPECT_FALSE(f.page->calls.contains(u"refresh in background"_s));
}

TEST(TeamInvitationController, TheTeamsDialogShowsOnceAndContinuesAfterAnAcceptance)
{
    Fixture f;
    f.page->shared = { sharedProject("t1", "p1") };
    ViewerCloudProject project;
    project.projectId = u"own"_s;
    f.controller->showTeams(project);
    // Asked for while the first dialog is still open, this one is ignored: the count stays at one
    // and the focus stays on the project "own".
    f.controller->showTeams(std::nullopt);
    ASSERT_EQ(f.page->dialogs.size(), 1);
    EXPECT_EQ(f.page->dialogs[0].focusProject->projectId, u"own"_s);
    // The page still has a pending invitation here, but the teams dialog does not carry it.
    EXPECT_FALSE(f.page->dialogs[0].invitationId.has_value());
    EXPECT_TRUE(f.controller->isTeamsDialogOpen());
    f.page->dialogs[0].onAccepted(u"t1"_s, u"p1"_s);
    f.page->close(true);
    EXPECT_FALSE(f.controller->isTeamsDialogOpen());
    // Unlike the invitation flow, this one does not go to the home screen first.
    EXPECT_EQ(f.page->calls, (QStringList{ u"refresh in background"_s, u"open p1"_s }));

    // A failing dialog clears its mark; the failure stops at the button.
    f.controller->showTeams(std::nullopt);
    f.page->fail();
    EXPECT_FALSE(f.controller->isTeamsDialogOpen());
    f.controller->showTeams(std::nullopt);
    // Three in all: the accepted one, the failed one and this one. The call made while the first
    // was open added none.
    EXPECT_EQ(f.page->dialogs.size(), 3);
}

} // namespace
} // namespace korvane::team_invitation_controller_test
