// The gallery of the administrators' screens over a fake administration: the console in each
// of its states, the account dialog per action and step, the invitation dialog per view and
// status, and both settings entries.
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin/screens/viewer_admin_console.h"
#include "admin/screens/viewer_admin_console_entry.h"
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "admin/screens/viewer_app_invitation_entry.h"
#include "admin_screens_fixture.h"
#include "shell/dialogs/winter_preview_action.h"
#include "support/gallery.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::admin_screens_test {
namespace {

using namespace korvane::testing;
using Status = ViewerAppInvitationStatus;

// Passed to every saveGallery call here, so the pictures of these screens stay together.
const QString kFolder = QStringLiteral("admin");

// A signed-in administrator's fake without a parent, for an entry to own.
FakeAdministrationService *entryService(bool admin)
{
    auto *service = new FakeAdministrationService;
    service->signedIn = kAdmin;
    // The account is an administrator's in both cases and only the answer of the check differs, so
    // an entry that hides does so because of that answer and not because nobody is signed in.
    service->admin = admin;
    return service;
}

// Prepares one fake whose list covers the kinds of row the console draws: an administrator, a
// plain user, a blocked user and one who cannot be deleted. The tests then change the fake between
// screens, and a screen made later meets the changed answers.
struct Gallery : ::testing::Test
{
    FakeAdministrationService service;
    // Initialised before the constructor's body, which puts it in the list and builds the review
    // from it.
    ViewerAdminConsoleUser ana = consoleUser(kUserId, u"ana@example.com"_qs, false);

    Gallery()
    {
        ViewerAdminConsoleUser blocked = consoleUser(madeUserId(5), u"bojan@example.com"_qs, false);
        blocked.accountStatus = ViewerAccountStatus::blocked;
        // A blocked account swaps its permissions: it can be unblocked and no longer blocked.
        blocked.canBlock = false;
        blocked.canUnblock = true;
        ViewerAdminConsoleUser owner =
            consoleUser(madeUserId(6), u"lastnica@example.com"_qs, false);
        // The reason and the withdrawn permission are set together, since consoleUser allows
        // deletion for anyone who is no administrator.
        owner.deleteBlockReason = u"team_ownership"_qs;
        owner.canDelete = false;
        service.signedIn = kAdmin;
        service.users.items = { consoleUser(kAdminId, kAdmin.email, true), ana, blocked, owner };
        // The fake does not count its items, so the total is kept equal to the four of them by
        // hand.
        service.users.total = 4;
        // Three installations belong to Ana and one to the administrator, so opening Ana's usage
        // has more than one to show, while the last one belongs to another row.
        service.installations = { installationOf(kUserId, 1, u"2025-03-05T14:07:00Z"_qs),
            installationOf(kUserId, 2, u"2025-02-11T10:30:00Z"_qs),
            installationOf(kUserId, 3, u"2025-01-20T16:45:00Z"_qs),
            installationOf(kAdminId, 4, u"2025-03-06T08:15:00Z"_qs) };
        service.review = reviewOf(ana);
        // Without this the fake refuses each preparation as unavailable. The id and the address
        // come back as the dialog sent them, so the prepared invitation matches the one it asked
        // for.
        service.onPrepare = [](const QString &id, const QString &email) {
            ViewerAppInvitation prepared;
            prepared.invitationId = id;
            prepared.recipientEmail = email;
            prepared.createdAt = *parseStrictIso8601(u"2025-03-05T14:07:00Z"_qs);
            return QtFuture::makeReadyFuture(prepared);
        };
    }

    template <typename Dialog>
    QImage draw(Dialog &dialog, const QString &name)
    {
        // One fixed size keeps the pictures comparable. The dialog is shown and its waiting events
        // are run before the picture is taken, so that answers already available are drawn.
        dialog.resize(1100, 860);
        dialog.show();
        QTest::qWait(0);
        settleScreens();
        return saveGallery(dialog, name, kFolder);
    }

    // The dialog as it is, then closed to the session.
    template <typename Dialog>
    void drawThenClosed(Dialog &dialog, const QString &name, const QString &closedName)
    {
        draw(dialog, name);
        // Closing is done last because the dialog is of no further use to the test afterwards.
        dialog.block();
        EXPECT_TRUE(dialog.isClosedToSession());
        draw(dialog, closedName);
    }
};

// Walks one fake through its states and makes a new console after each change, so no state depends
// on how an earlier console would have refreshed.
TEST_F(Gallery, TheConsoleInEachState)
{
    // Never answered, so the first console stays loading while it is drawn. It is declared before
    // that console and therefore outlives it.
    HeldCall<ViewerAdminConsolePage<ViewerAdminConsoleUser>> held;
    service.onUsers = [&](qint64, const QString &) { return held.future(); };
    ViewerAdminConsole loading(service);
    EXPECT_TRUE(loading.isLoading());
    draw(loading, u"console-loading"_qs);
    // Gives later consoles the fake's own answers again; the first one keeps waiting on the future
    // it already has.
    service.onUsers = {};

    ViewerAdminConsole listed(service);
    settleScreens();
    ASSERT_TRUE(listed.usersPage());
    EXPECT_FALSE(draw(listed, u"console-listed"_qs).isNull());
    // The installations are reached through the opened usage of a row, so the toggle is looked up
    // only after this.
    listed.toggleUsage(ana);
    auto *others = keyed<QToolButton>(&listed, u"viewer-user-installations-others"_qs);
    ASSERT_NE(others, nullptr);
    others->setChecked(true);
    draw(listed, u"console-usage-installations"_qs);

    // Clears the items and the total while no failure is set, so this console gets a successful
    // answer with nothing in it.
    service.users = {};
    ViewerAdminConsole empty(service);
    draw(empty, u"console-empty"_qs);

    // A set failure wins over the users in the fake, so the emptied list no longer matters from
    // here on. This kind ends in an error, while the refused permission below ends in the blocked
    // screen.
    service.consoleFailure = ViewerAdminConsoleFailure::unavailable;
    ViewerAdminConsole failed(service);
    settleScreens();
    EXPECT_TRUE(failed.error());
    draw(failed, u"console-failed"_qs);

    service.consoleFailure = ViewerAdminConsoleFailure::permissionDenied;
    ViewerAdminConsole blocked(service);
    settleScreens();
    EXPECT_TRUE(blocked.isBlocked());
    draw(blocked, u"console-blocked"_qs);
}

// Takes the three actions from review to result, then adds the two states that path does not
// reach: a change that is still pending and an account that is protected.
TEST_F(Gallery, TheAccountDialogPerActionAndStep)
{
    const std::pair<ViewerAccountAdminAction, QString> actions[] = {
        { ViewerAccountAdminAction::block, u"block"_qs },
        { ViewerAccountAdminAction::unblock, u"unblock"_qs },
        { ViewerAccountAdminAction::deleteAccount, u"delete"_qs },
    };
    for (const auto &[action, name] : actions) {
        // Starts each action from a fresh review, so the status set for one does not carry over to
        // the next. Unblocking is permitted throughout, but only the unblock round has a blocked
        // account.
        service.review = reviewOf(ana);
        service.review.canUnblock = true;
        service.review.accountStatus = action == ViewerAccountAdminAction::unblock
            ? ViewerAccountStatus::blocked
            : ViewerAccountStatus::active;
        ViewerAccountAdminDialog dialog(service, ana, action);
        settleScreens();
        // Stops here if the review has not arrived, as the widgets used below depend on it.
        ASSERT_TRUE(dialog.review());
        draw(dialog, u"account-"_qs + name + u"-review"_qs);
        if (action == ViewerAccountAdminAction::deleteAccount) {
            // Only a deletion asks for the address, and it has to be typed before the button can
            // send.
            keyed<QLineEdit>(&dialog, u"viewer-account-delete-email"_qs)->setText(ana.email);
            EXPECT_TRUE(dialog.canConfirm());
            draw(dialog, u"account-delete-typed"_qs);
        }
        // A click on a disabled button does nothing, so the result expected below also shows that
        // the dialog allowed the action.
        keyed<QPushButton>(&dialog, u"viewer-account-admin-submit"_qs)->click();
        settleScreens();
        ASSERT_TRUE(dialog.result());
        draw(dialog, u"account-"_qs + name + u"-result"_qs);
    }

    // The loop leaves its own changes in the review, so it is built again.
    service.review = reviewOf(ana);
    // The fake would otherwise finish the change at once. A pending status leaves the dialog
    // unfinished, with the same button to go on.
    service.onChange = [](const QString &requestId) {
        return QtFuture::makeReadyFuture(ViewerAccountAdminResult{ requestId,
            ViewerAccountAdminAction::block, kUserId, ViewerAccountAdminResultStatus::pending });
    };
    ViewerAccountAdminDialog pending(service, ana, ViewerAccountAdminAction::block);
    settleScreens();
    keyed<QPushButton>(&pending, u"viewer-account-admin-submit"_qs)->click();
    settleScreens();
    EXPECT_TRUE(pending.isUnfinished());
    draw(pending, u"account-pending"_qs);

    // The same id as the signed-in account, and an administrator, so the dialog shows its
    // protected state instead of an action.
    const ViewerAdminConsoleUser own = consoleUser(kAdminId, kAdmin.email, true);
    service.review = reviewOf(own);
    ViewerAccountAdminDialog protectedOwn(service, own, ViewerAccountAdminAction::block);
    settleScreens();
    drawThenClosed(protectedOwn, u"account-protected"_qs, u"account-closed"_qs);
}

// Draws the empty form, then one review per outcome of sending, then the history. A new dialog for
// each outcome keeps the message of one from showing in the next.
TEST_F(Gallery, TheInvitationDialogPerViewAndStatus)
{
    ViewerAppInvitationDialog compose(service, u"povabila@korvane.si"_qs);
    settleScreens();
    draw(compose, u"invitation-compose"_qs);

    struct Case
    {
        QString name;
        // Left empty for the case that stops at the preview and sends nothing.
        std::function<QFuture<ViewerAppInvitationReceipt>()> send;
    };
    const Instant sentAt = *parseStrictIso8601(u"2025-03-05T14:08:00Z"_qs);
    const Case cases[] = {
        { u"ready"_qs, {} },
        { u"sending"_qs,
            [] {
                // A receipt without a time: the sending has begun but is not confirmed.
                return QtFuture::makeReadyFuture(ViewerAppInvitationReceipt{ Status::sending, {} });
            } },
        { u"sent"_qs,
            [sentAt] {
                return QtFuture::makeReadyFuture(
                    ViewerAppInvitationReceipt{ Status::sent, sentAt });
            } },
        { u"failed"_qs,
            [] {
                // This outcome and the uncertain one reach the dialog as exceptions and not as a
                // status in a receipt.
                return failedFuture<ViewerAppInvitationReceipt>(
                    ViewerAppInvitationException(ViewerAppInvitationFailure::sendFailed));
            } },
        { u"uncertain"_qs,
            [] {
                return failedFuture<ViewerAppInvitationReceipt>(
                    ViewerAppInvitationException(ViewerAppInvitationFailure::uncertain));
            } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
        settleScreens();
        keyed<QLineEdit>(&dialog, u"viewer-app-invitation-email"_qs)
            ->setText(u"ana@example.com"_qs);
        keyed<QLineEdit>(&dialog, u"viewer-app-invitation-name"_qs)->setText(u"Ana Novak"_qs);
        dialog.preview();
        if (entry.send) {
            // The captured reference names an element of the cases array and not a copy local to
            // the round, so the function stays valid after the round ends, while it is still set
            // on the fake.
            service.onSend = [&entry](const QString &) { return entry.send(); };
            dialog.send();
            settleScreens();
        }
        ASSERT_TRUE(dialog.showsReview());
        draw(dialog, u"invitation-review-"_qs + entry.name);
    }

    const Status statuses[] = { Status::sent, Status::failed, Status::ready };
    for (int n = 0; n < 3; ++n) {
        service.invitations.items.append(
            invitationOf(madeUserId(n), QStringLiteral("oseba%1@example.com").arg(n), statuses[n]));
    }
    // Only the first has a name, so the history is drawn with rows of both kinds.
    service.invitations.items[0].recipientName = u"Oseba Prva"_qs;
    service.invitations.total = 3;
    ViewerAppInvitationDialog history(service, u"povabila@korvane.si"_qs);
    settleScreens();
    // The items are set before this dialog is made, so whichever moment it asks for the list, it
    // gets all three.
    history.showHistory(true);
    settleScreens();
    drawThenClosed(history, u"invitation-history"_qs, u"invitation-closed"_qs);
}

// Each entry gets a service of its own, since it takes ownership of it; sharing one between two
// entries would delete it twice.
TEST_F(Gallery, TheEntriesFollowTheAdministratorCheck)
{
    // An entry takes a service without a parent as its own; the console's shows the seasonal
    // preview action under it, as the settings give it.
    auto *trailing = new WinterPreviewAction(ViewerWinterPreview{
        [] { return false; }, [] { return QtFuture::makeReadyFuture(true); }, [] {} });
    ViewerAdminConsoleEntry console(entryService(true), trailing);
    ViewerAppInvitationEntry invitations(entryService(true));
    // The check answers through a future, so the entries are given time to receive it before they
    // are asked whether they show.
    settleScreens();
    EXPECT_TRUE(console.isAdmin());
    EXPECT_TRUE(invitations.isShown());
    // Saved directly and not through draw, which would stretch a small settings entry to the size
    // of a dialog.
    saveGallery(console, u"entry-console"_qs, kFolder);
    saveGallery(invitations, u"entry-invitations"_qs, kFolder);

    ViewerAppInvitationEntry hidden(entryService(false));
    ViewerAdminConsoleEntry hiddenConsole(entryService(false));
    settleScreens();
    EXPECT_FALSE(hidden.isShown());
    EXPECT_FALSE(hiddenConsole.isAdmin());
}

} // namespace
} // namespace korvane::admin_screens_test
