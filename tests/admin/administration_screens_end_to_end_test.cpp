// The administrators' screens and the program's page against the real gateway: a user who is
// no administrator meets only closed screens, and the page reports its installation once signed
// in. Part of the administration's end-to-end entry, so it shares its cluster.
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin/screens/viewer_admin_console.h"
#include "admin/screens/viewer_administration_window.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "admin_end_to_end_machine.h"
#include "app/wiring/viewer_program_wiring.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/viewer_page_inputs.h"
#include "support/event_waits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::administration_screens_end_to_end_test {

using namespace korvane::testing;

// Signed in without administrator rights, the console and both dialogs show only their closed
// screens, as the backend refuses every call, and the team dialog gets no account management.
TEST(AdministrationEndToEnd, ANonAdministratorMeetsOnlyClosedScreens)
{
    AdminMachine machine;
    machine.signInAs(kEmail);
    ViewerAdminConsoleUser administrator;
    administrator.userId = machine.adminId;
    administrator.email = kAdminEmail;
    ViewerAdminConsole console(machine.administration);
    ViewerAccountAdminDialog account(
        machine.administration, administrator, ViewerAccountAdminAction::block);
    ViewerAppInvitationDialog invitations(machine.administration, u"povabila@example.com"_qs);
    EXPECT_TRUE(runUntil([&] {
        return console.isBlocked() && account.isClosedToSession()
            && invitations.isClosedToSession();
    }));
    EXPECT_FALSE(console.usersPage());
    EXPECT_FALSE(account.review());

    // The team dialog is given the management of a member's account only by an administrator.
    QWidget teamDialog;
    EXPECT_FALSE(
        await(viewerManageMemberAccountForAdministrator(machine.service.get(), &teamDialog)));
    machine.signInAs(kAdminEmail);
    EXPECT_TRUE(
        await(viewerManageMemberAccountForAdministrator(machine.service.get(), &teamDialog)));
}

// The page as the program's wiring makes it (a page starts in the foreground): once signed in,
// it reports this installation, which the administrators' list then shows.
TEST(AdministrationEndToEnd, TheProgramsPageReportsItsInstallationOnceSignedIn)
{
    AdminMachine machine;
    QTemporaryDir data;
    ViewerProgramWiring wiring(AppPaths(PathPolicy::portable(), data.path()));
    wiring.cloud().set(machine.service.get());
    ViewerPageInputs inputs;
    inputs.cloudService = machine.service.get();
    KorvaneViewerPage page(inputs, wiring.pageServices());
    const auto reports = [&] {
        return machine.server
            .sql(
                "SELECT count(*) FROM public.korvane_viewer_installations WHERE user_id = $1::uuid",
                { machine.userId.toStdString() })
            .at(0)
            .at(0);
    };
    QCoreApplication::processEvents();
    EXPECT_EQ(reports(), "0") << "signed out, nothing is reported";

    machine.signInAs(kEmail);
    EXPECT_TRUE(runUntil([&] { return reports() == "1"; }));
    machine.signInAs(kAdminEmail);
    const auto installations =
        await(machine.administration.listViewerInstallations({ machine.userId }));
    ASSERT_EQ(installations.size(), 1);
    EXPECT_EQ(installations[0].installationId, await(machine.service->installationClientId()));
}

} // namespace korvane::administration_screens_end_to_end_test
