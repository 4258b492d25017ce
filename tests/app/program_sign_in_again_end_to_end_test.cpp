// Two windows of one user against the real gateway: the first window's cloud remembers its
// sign-in, the second, the program as its main builds it, keeps its own in memory. When the
// second window's session is ended elsewhere, its team section and its cloud library ask for a
// new sign-in; a sign-in to the same account, which changes no account, reloads both on its own.
#include "app/program_window.h"
#include "app/wiring/viewer_program_wiring.h"
#include "base/background_work.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "look/accessibility_settings.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_theme_scope.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/viewer_startup.h"
#include "support/event_waits.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/team_projects_controller.h"
#include "teams/screens/viewer_shared_projects_panel.h"
#include "teams/team_owner_fixture.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::program_sign_in_again_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

constexpr int kLoadLimitMs = 60'000;
const QString kTeamSignInText = u"Za dostop do ekipe se ponovno prijavi."_s;

// The program as its main builds it, in `folder`, its cloud over the machine's server and the
// machine's folders, so another window of the machine may hold the sign-in's lease.
class Program : public ProgramWindow
{
public:
    Program(const ClientMachine &machine, const QString &folder)
        : ProgramWindow(folder, [&machine](const AppPaths &) { return machine.start(); })
    {
    }

    ViewerSharedProjectsPanel *teamSection() const
    {
        return window->findChild<ViewerSharedProjectsPanel *>(u"home-shared-projects"_s);
    }

    // The text the team section shows as its failure; empty without one.
    QString teamError() const
    {
        ViewerSharedProjectsPanel *section = teamSection();
        auto *label = section ? section->findChild<QLabel *>(u"home-team-error"_s) : nullptr;
        return label && !label->isHidden() ? label->text() : QString();
    }

    // The team section lists `projects` shared projects, with no failure and no load running.
    bool teamSectionLists(qsizetype projects) const
    {
        ViewerSharedProjectsPanel *section = teamSection();
        return section && section->isVisible() && section->inputs().overview
            && section->inputs().projects.size() == projects && !section->inputs().loading
            && teamError().isEmpty();
    }

    PageCloudSync &sync() const { return *PageCloudSync::of(*page); }
    const CloudLibraryFields &library() const { return sync().library().fields(); }
    TeamProjectsController &teams() const
    {
        return dynamic_cast<TeamProjectsController &>(*sync().parts().teams);
    }
};

// The machine's user is a member of an owner's team that shares the project "hisa" with them.
void joinTeamSharingAProject(const ClientMachine &machine)
{
    const QString ownerEmail = u"lastnik@example.com"_s;
    const QString ownerId = machine.server.createUser(ownerEmail, kPassword);
    const QByteArray ownerBearer = QByteArray::fromStdString(
        machine.server.signIn(ownerEmail, kPassword)["access_token"].get<std::string>());
    shareWithTeamMember(machine.server, ownerId, machine.userId, u"hisa"_s);
    publishAsOwner(machine.server, ownerId, ownerBearer, "paket hiše", u"hisa"_s);
}

TEST(ProgramSignInAgainEndToEnd, ASignInToTheSameAccountReloadsWhatAskedForIt)
{
    ClientMachine machine;
    joinTeamSharingAProject(machine);
    const std::unique_ptr<ViewerCloudService> first = machine.start();
    ASSERT_EQ(first->sessionStorageMode(), ViewerSessionStorageMode::remembered);
    await(first->signIn(kEmail, kPassword));

    QTemporaryDir folder;
    Program second(machine, folder.path());
    ASSERT_NE(second.page, nullptr);
    ASSERT_NE(second.cloud(), nullptr) << "the program made no cloud service";
    ASSERT_EQ(second.cloud()->sessionStorageMode(), ViewerSessionStorageMode::windowOnly);
    await(second.cloud()->signIn(kEmail, kPassword));
    ASSERT_TRUE(runUntil([&] { return second.teamSectionLists(1); }, kLoadLimitMs));
    ASSERT_TRUE(runUntil([&] { return second.library().live && !second.library().loading; }));

    // The second window's session is ended on the server; its team section and its library
    // learn it at their next load, while the window is still signed in.
    const QByteArray token =
        second.cloud()->transport().client().auth().currentSession()->accessToken.toUtf8();
    ASSERT_EQ(machine.server.send("POST", u"/auth/v1/logout?scope=local"_s, {}, token).status, 204);
    second.teamSection()->refreshButton()->click();
    ASSERT_TRUE(runUntil([&] {
        return second.teamError() == kTeamSignInText && !second.teamSection()->inputs().loading;
    })) << second.teamError().toStdString();
    PageCloudSync::of(*second.page)->refreshCloudProjects(false);
    ASSERT_TRUE(runUntil([&] {
        return second.library().loadIssue == ViewerCloudLoadIssue::signInRequired
            && !second.library().loading;
    }));
    ASSERT_TRUE(second.cloud()->account());

    // Signed in again to the same account, with nothing else pressed: both load again with their
    // loading marks, which the background refreshes of the timer never show.
    bool teamsReloaded = false;
    bool libraryReloaded = false;
    QObject context;
    QObject::connect(&second.teams(), &TeamProjectsController::changed, &context,
        [&] { teamsReloaded = teamsReloaded || second.teams().fields().loading; });
    QObject::connect(&second.sync().library(), &CloudLibraryState::changed, &context,
        [&] { libraryReloaded = libraryReloaded || second.library().loading; });
    await(second.cloud()->signIn(kEmail, kPassword));
    EXPECT_TRUE(runUntil([&] { return second.teamSectionLists(1); }))
        << "the team section still shows: " << second.teamError().toStdString();
    EXPECT_TRUE(teamsReloaded);
    EXPECT_TRUE(runUntil([&] {
        return second.library().live && !second.library().loadIssue && !second.library().loading;
    })) << "the cloud library still asks for a sign-in";
    EXPECT_TRUE(libraryReloaded);
    EXPECT_TRUE(first->account());
}

} // namespace
} // namespace korvane::program_sign_in_again_end_to_end_test
