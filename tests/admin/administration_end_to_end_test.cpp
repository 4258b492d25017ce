// Installation reports, the console's lists, account changes and app invitations against the
// real gateway.
#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_app_invitation_exception.h"
#include "admin/viewer_cloud_administration.h"
#include "admin_end_to_end_machine.h"
#include "cloud/viewer_admin_console_exception.h"

#include <gtest/gtest.h>

namespace korvane::administration_end_to_end_test {

using namespace korvane::testing;

// Waits for the future and turns a failure of type Exception into its kind. A value and a foreign
// exception both give none, so a comparison with an expected kind fails in either case without
// telling the two apart.
template <typename Exception, typename T>
std::optional<decltype(std::declval<Exception>().failure())> failureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const Exception &failure) {
        return failure.failure();
    } catch (...) {
    }
    return std::nullopt;
}

// Ana reports her installation and is refused by the three administration areas; then the
// administrator signs in on the same machine and reads the report back. The report must come
// before the switch, because the list is later asked for ana's id and expects one entry.
TEST(AdministrationEndToEnd, AReportShowsUpInTheListAndOnlyAdministratorsSeeIt)
{
    AdminMachine machine;
    machine.signInAs(kEmail);
    await(machine.administration.reportViewerInstallation());
    EXPECT_FALSE(await(machine.administration.isViewerAdmin()));
    // Each area fails with its own exception type, so each check names the matching one; a wrong
    // type would come back as none.
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  machine.administration.listViewerUsers(20, 0, QString())),
        ViewerAdminConsoleFailure::permissionDenied);
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(
                  machine.administration.reviewViewerAccount(machine.adminId)),
        ViewerAccountAdminFailure::permissionDenied);
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(
                  machine.administration.listViewerAppInvitations(25, 0, QString())),
        ViewerAppInvitationFailure::permissionDenied);

    machine.signInAs(kAdminEmail);
    EXPECT_TRUE(await(machine.administration.isViewerAdmin()));
    // The search for " ANA " must still find ana, so surrounding spaces and letter case may not
    // matter. The administrator's account does not match, which keeps the total at 1.
    const auto page = await(machine.administration.listViewerUsers(20, 0, u" ANA "_qs));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.total, 1);
    EXPECT_EQ(page.items[0].userId, machine.userId);
    EXPECT_EQ(page.items[0].accountStatus, ViewerAccountStatus::active);
    EXPECT_TRUE(page.items[0].canBlock);
    const auto installations =
        await(machine.administration.listViewerInstallations({ machine.userId }));
    ASSERT_EQ(installations.size(), 1);
    EXPECT_EQ(installations[0].userId, machine.userId);
    // Ties the listed row to this client's installation, not just to ana's account.
    EXPECT_EQ(installations[0].installationId, await(machine.service->installationClientId()));
}

TEST(AdministrationEndToEnd, BlockingUnblockingAndDeletingAccountsUnderOneRequestId)
{
    AdminMachine machine;
    machine.signInAs(kAdminEmail);
    ViewerCloudAdministration &admin = machine.administration;
    const ViewerAccountAdminReview own = await(admin.reviewViewerAccount(machine.adminId));
    EXPECT_TRUE(own.isAdmin);
    // The review offers neither action on the administrator's own account, and the change below
    // must be refused as well, although its email and id belong together.
    EXPECT_FALSE(own.canBlock || own.canDelete);
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(
                  admin.changeViewerAccount(ViewerAccountAdminAction::block, kAdminEmail,
                      newViewerAccountAdminRequestId(), machine.adminId)),
        ViewerAccountAdminFailure::targetProtected);

    // The reply of the block is lost after the change committed. Whether the network layer
    // sends it again at once or the caller repeats it, the same request id gives the same
    // operation's outcome, applied once.
    const QString blockId = newViewerAccountAdminRequestId();
    // With one use, the hook drops a single reply, so the repeat under the same id can get its
    // answer.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "method", "POST" }, { "family", "function" },
            { "name", "korvane-account-admin" }, { "action", "dropAfter" }, { "uses", 1 } });
    // Captures blockId, so each call made through it is the same request; the count of one
    // operation below depends on that.
    const auto block = [&](const QString &email) {
        return admin.changeViewerAccount(
            ViewerAccountAdminAction::block, email, blockId, machine.userId);
    };
    // A resend in the network layer may already bring the result; otherwise the call ends as
    // uncertain and is repeated here. The repeat writes the email without the spaces and capitals,
    // which must not turn it into a different request.
    std::optional<ViewerAccountAdminResult> blocked;
    try {
        blocked = await(block(u" ANA@example.com"_qs));
    } catch (const ViewerAccountAdminException &failure) {
        EXPECT_EQ(failure.failure(), ViewerAccountAdminFailure::uncertain);
        blocked = await(block(kEmail));
    }
    EXPECT_EQ(blocked->status, ViewerAccountAdminResultStatus::blocked);
    int sent = 0;
    for (const TestJson &entry : machine.server.hook("GET", QStringLiteral("log"))) {
        sent += entry["name"] == "korvane-account-admin" ? 1 : 0;
    }
    // A lower bound, since the log may hold further sends of the same function.
    EXPECT_GE(sent, 3) << "the protected change, the dropped block and its repeat";
    // One row after at least three sends: the repeat did not record a second operation, and the
    // refused change on the administrator left none.
    EXPECT_EQ(machine.server.sql("SELECT count(*) FROM public.korvane_account_admin_operations")
                  .at(0)
                  .at(0),
        "1");
    // Signing in directly shows that the block reaches the sign-in service and not just the status
    // the review reports.
    QByteArray code;
    EXPECT_EQ(machine.signInStatus(kEmail, &code), 400);
    EXPECT_EQ(code, "user_banned");
    EXPECT_EQ(await(admin.reviewViewerAccount(machine.userId)).accountStatus,
        ViewerAccountStatus::blocked);

    // The id is ana's but the email is not, so the change is refused; the next call, with her own
    // email, lifts the block.
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(
                  admin.changeViewerAccount(ViewerAccountAdminAction::unblock,
                      u"eva@example.com"_qs, newViewerAccountAdminRequestId(), machine.userId)),
        ViewerAccountAdminFailure::emailChanged);
    EXPECT_EQ(await(admin.changeViewerAccount(ViewerAccountAdminAction::unblock, kEmail,
                        newViewerAccountAdminRequestId(), machine.userId))
                  .status,
        ViewerAccountAdminResultStatus::active);
    EXPECT_EQ(machine.signInStatus(kEmail), 200);

    // An owner of a team with another active member cannot be deleted; a deletion of a
    // plain account goes on under its request id until the account is gone.
    const QString memberId = machine.server.createUser(u"bor@example.com"_qs, kPassword);
    // The id is read as text so that it can be passed as a string parameter, which the next insert
    // casts back to uuid.
    const std::string teamId =
        *machine.server
             .sql("INSERT INTO public.korvane_teams (name) VALUES ('Ekipa') RETURNING id::text")
             .at(0)
             .at(0);
    machine.server.sql("INSERT INTO public.korvane_team_members (team_id, user_id, role) VALUES "
                       "($1::uuid, $2::uuid, 'owner'), ($1::uuid, $3::uuid, 'member')",
        { teamId, machine.userId.toStdString(), memberId.toStdString() });
    // Ana owns the team and bor is its other active member, so her deletion is refused. Bor is a
    // plain member, and his own deletion below may go ahead.
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(
                  admin.changeViewerAccount(ViewerAccountAdminAction::deleteAccount, kEmail,
                      newViewerAccountAdminRequestId(), machine.userId)),
        ViewerAccountAdminFailure::teamOwnership);
    const QString deleteId = newViewerAccountAdminRequestId();
    ViewerAccountAdminResult deleted = await(admin.changeViewerAccount(
        ViewerAccountAdminAction::deleteAccount, u"bor@example.com"_qs, deleteId, memberId));
    // A pending deletion is continued by repeating it with the same deleteId. At most five repeats
    // follow the first call; if it is still pending after those six calls, the check below fails
    // instead of the test looping on.
    for (int step = 0; step < 5 && deleted.status == ViewerAccountAdminResultStatus::pending;
         ++step) {
        deleted = await(admin.changeViewerAccount(
            ViewerAccountAdminAction::deleteAccount, u"bor@example.com"_qs, deleteId, memberId));
    }
    EXPECT_EQ(deleted.status, ViewerAccountAdminResultStatus::deleted);
    // The id must be unknown to the review afterwards, so the account is really gone and not just
    // marked as deleted.
    EXPECT_EQ(failureOf<ViewerAccountAdminException>(admin.reviewViewerAccount(memberId)),
        ViewerAccountAdminFailure::targetNotFound);
}

// Takes one invitation id through preparing, an identical repeat, a conflicting repeat and
// sending, then finds it in the administrator's list. The database rows confirm that the repeats
// added no second invitation and that one letter went out.
TEST(AdministrationEndToEnd, AnInvitationIsPreparedOnceAndSentOnce)
{
    AdminMachine machine;
    machine.signInAs(kAdminEmail);
    ViewerCloudAdministration &admin = machine.administration;
    const QString id = generateViewerAppInvitationId();
    const ViewerAppInvitation prepared = await(admin.prepareViewerAppInvitation(
        id, QString(), u" Eva@Example.com "_qs, u"Eva <Novak>"_qs));
    EXPECT_EQ(prepared.status, ViewerAppInvitationStatus::ready);
    EXPECT_EQ(await(admin.prepareViewerAppInvitation(
                  id, QString(), u"eva@example.com"_qs, u"Eva <Novak>"_qs)),
        prepared);
    // The same id with another recipient is refused rather than overwriting the prepared
    // invitation.
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(admin.prepareViewerAppInvitation(
                  id, QString(), u"ida@example.com"_qs, u"Eva <Novak>"_qs)),
        ViewerAppInvitationFailure::invalidInput);
    EXPECT_EQ(machine.server.sql("SELECT count(*) FROM public.korvane_viewer_app_invitations")
                  .at(0)
                  .at(0),
        "1");

    const ViewerAppInvitationReceipt receipt = await(admin.sendViewerAppInvitation(id));
    EXPECT_EQ(receipt.status, ViewerAppInvitationStatus::sent);
    const auto letters =
        machine.server.sql("SELECT recipient, body FROM public.korvane_viewer_invitation_outbox");
    // Stops the test on any other count, because the lines below index the first letter.
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0][0], "eva@example.com");
    // The body is HTML, so the angle brackets of the name must arrive escaped; left raw, the
    // surname would be read as a tag. The body is printed when the check fails.
    EXPECT_NE(letters[0][1]->find("Eva &lt;Novak&gt;"), std::string::npos) << *letters[0][1];

    // The list must show the status that sending changed, no longer the ready state that preparing
    // returned.
    const ViewerAppInvitationPage page = await(admin.listViewerAppInvitations(25, 0, u"eva"_qs));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].status, ViewerAppInvitationStatus::sent);
}

} // namespace korvane::administration_end_to_end_test
