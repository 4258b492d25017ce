// The app invitation dialog and its entry over a fake administration: one attempt keeps one
// invitation, an uncertain send blocks sending until a load finds the invitation, the history's
// pages and search, and the closed screen on a change of account.
#include "admin/screens/viewer_app_invitation_dialog.h"
#include "admin/screens/viewer_app_invitation_entry.h"
#include "admin_screens_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane::app_invitation_dialog_test {
namespace {

using namespace korvane::testing;
using Status = ViewerAppInvitationStatus;

// Kept apart from the fixture so that the table of send failures can build a fresh scene for each
// case.
struct InvitationScene
{
    FakeAdministrationService service;

    InvitationScene()
    {
        service.signedIn = kAdmin;
        // Prepared as asked: ready under the dialog's id.
        service.onPrepare = [](const QString &id, const QString &email) {
            // The answer carries the id the dialog chose, so tests can compare that id from one
            // attempt to the next.
            return QtFuture::makeReadyFuture(invitationOf(id, email, Status::ready));
        };
    }
};

struct InvitationDialog : ::testing::Test, InvitationScene
{
    static QPushButton *button(const ViewerAppInvitationDialog &dialog, const QString &key)
    {
        return keyed<QPushButton>(&dialog, key);
    }
    static bool offers(const ViewerAppInvitationDialog &dialog, const QString &key)
    {
        // Offered means present and not hidden. A disabled button still counts, so whether it can
        // be pressed is checked separately.
        QPushButton *shown = button(dialog, key);
        return shown && shown->isVisibleTo(&dialog);
    }
    // Composes for `email` and shows the review.
    static void compose(ViewerAppInvitationDialog &dialog, const QString &email)
    {
        // Nothing settles after preview(), since the review or the refusal of the address shows at
        // once.
        keyed<QLineEdit>(&dialog, u"viewer-app-invitation-email"_qs)->setText(email);
        dialog.preview();
    }
    static void send(ViewerAppInvitationDialog &dialog)
    {
        // Sending takes two calls, a prepare and then the send itself. Settling lets both finish
        // before a test looks at the result.
        dialog.send();
        settleScreens();
    }
};

TEST_F(InvitationDialog, ARecipientMustBeAValidAddressWithoutItsBlanks)
{
    ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
    settleScreens();
    // The address has an @ but no dot in its domain, so the dialog stays on the form and shows the
    // error.
    compose(dialog, u"ana@example"_qs);
    EXPECT_FALSE(dialog.showsReview());
    EXPECT_TRUE(showsText(&dialog, u"Vnesi veljaven e-poštni naslov."_qs));
    // The same dialog then accepts a corrected address, trimmed and in lower case. The review
    // shows the address in that form and not as it was typed.
    compose(dialog, u"  Ana@Example.com "_qs);
    EXPECT_TRUE(dialog.showsReview());
    EXPECT_EQ(keyed<QLabel>(&dialog, u"viewer-app-invitation-recipient"_qs)->text(),
        u"Za: ana@example.com"_qs);
}

TEST_F(InvitationDialog, ARetryAfterAFailedPrepareSendsTheSameInvitation)
{
    // The first prepare fails and later ones succeed, so the first attempt ends before anything is
    // sent.
    int prepares = 0;
    service.onPrepare = [&](const QString &id, const QString &email) {
        if (++prepares == 1) {
            return failedFuture<ViewerAppInvitation>(
                ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
        }
        return QtFuture::makeReadyFuture(invitationOf(id, email, Status::ready));
    };
    service.onSend = [](const QString &) {
        return QtFuture::makeReadyFuture(ViewerAppInvitationReceipt{
            Status::sent, *parseStrictIso8601(u"2025-03-05T14:08:00Z"_qs) });
    };
    ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
    settleScreens();
    compose(dialog, u"ana@example.com"_qs);
    // The address may still be edited here, as no attempt has been made yet. The first attempt
    // fixes the draft even though its prepare fails.
    EXPECT_TRUE(offers(dialog, u"viewer-app-invitation-edit"_qs));
    send(dialog);
    ASSERT_TRUE(dialog.draft());
    EXPECT_FALSE(offers(dialog, u"viewer-app-invitation-edit"_qs)) << "the draft is frozen";
    EXPECT_TRUE(dialog.canSend());
    send(dialog);
    ASSERT_EQ(service.preparedIds.size(), 2);
    // Two prepares under one id but a single send: the retry continues the first invitation and
    // does not create a second one.
    EXPECT_EQ(service.preparedIds[0], service.preparedIds[1]);
    EXPECT_EQ(service.sentIds, QStringList{ service.preparedIds[0] });
    EXPECT_FALSE(offers(dialog, u"viewer-app-invitation-send"_qs)) << "a sent invitation";
    EXPECT_TRUE(offers(dialog, u"viewer-app-invitation-new"_qs));
}

TEST_F(InvitationDialog, ADefiniteSendFailureKeepsSendingOpenAndAnUncertainOneClosesIt)
{
    // canSendAgain is the expected state of the send button and also of the button for a new
    // invitation, since both depend on whether the outcome is known.
    struct Case
    {
        const char *name;
        std::function<QFuture<ViewerAppInvitationReceipt>()> send;
        bool canSendAgain;
        QString shown;
    };
    // A rate limit is a definite refusal, so the same invitation may go again. After a time-out
    // the message may already be on its way, and sending again could deliver it twice.
    const Case cases[] = {
        { "rate limited",
            [] {
                return failedFuture<ViewerAppInvitationReceipt>(
                    ViewerAppInvitationException(ViewerAppInvitationFailure::rateLimited));
            },
            true, u"Pošiljanje ni uspelo. Isto povabilo lahko pošlješ znova."_qs },
        { "timed out",
            [] {
                return failedFuture<ViewerAppInvitationReceipt>(
                    ViewerAppInvitationException(ViewerAppInvitationFailure::uncertain));
            },
            false,
            u"Izid zadnjega poskusa še ni potrjen. Osveži stanje; istega povabila za zdaj ne pošiljaj znova."_qs },
        { "still sending",
            [] {
                // This call succeeds, but its status is not final and it has no time. It blocks
                // sending just as a time-out does, under a different text.
                return QtFuture::makeReadyFuture(ViewerAppInvitationReceipt{ Status::sending, {} });
            },
            false, u"Pošiljanje je v teku. Osveži stanje za rezultat."_qs },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        InvitationScene test;
        // The case is captured by reference, which holds because the table outlives the scene and
        // the dialog of each round.
        test.service.onSend = [&entry](const QString &) { return entry.send(); };
        ViewerAppInvitationDialog dialog(test.service, u"povabila@korvane.si"_qs);
        settleScreens();
        compose(dialog, u"ana@example.com"_qs);
        send(dialog);
        EXPECT_EQ(dialog.canSend(), entry.canSendAgain);
        // The button has to exist in every case and is only disabled while the outcome is open. It
        // is compared with canSend() so that the two cannot drift apart.
        EXPECT_EQ(
            button(dialog, u"viewer-app-invitation-send"_qs)->isEnabled(), entry.canSendAgain);
        EXPECT_TRUE(showsText(&dialog, entry.shown));
        // While the outcome is open there is no way round through a new invitation either.
        EXPECT_EQ(offers(dialog, u"viewer-app-invitation-new"_qs), entry.canSendAgain);
    }
}

TEST_F(InvitationDialog, AnUncertainSendWaitsUntilALoadFindsTheInvitation)
{
    service.onSend = [](const QString &) {
        // A plain runtime_error has none of the dialog's own failure kinds. A failure of unknown
        // kind during a send counts as uncertain, not as a definite refusal.
        return failedFuture<ViewerAppInvitationReceipt>(std::runtime_error("time-out"));
    };
    ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
    settleScreens();
    compose(dialog, u"ana@example.com"_qs);
    send(dialog);
    ASSERT_TRUE(dialog.isUncertain());
    EXPECT_FALSE(offers(dialog, u"viewer-app-invitation-new"_qs));

    // Not on the page yet: still uncertain.
    dialog.load();
    settleScreens();
    EXPECT_TRUE(dialog.isUncertain());
    // The row takes its id from the dialog's draft, because the dialog recognises its invitation
    // by that id.
    service.invitations.items = { invitationOf(
        dialog.draft()->invitationId, u"ana@example.com"_qs, Status::sent) };
    service.invitations.total = 1;
    dialog.load();
    settleScreens();
    EXPECT_FALSE(dialog.isUncertain());
    // No receipt ever came back from the send, so this status can only come from the loaded row.
    EXPECT_EQ(dialog.effectiveStatus(), Status::sent);
    EXPECT_TRUE(offers(dialog, u"viewer-app-invitation-new"_qs));
    // The uncertainty was settled by loading alone, without a second send.
    EXPECT_EQ(service.sentIds.size(), 1);
}

TEST_F(InvitationDialog, TheHistoryPagesByTwentyFiveAndPagingKeepsTheSearchedQuery)
{
    service.onInvitations = [](qint64 offset, const QString &) {
        ViewerAppInvitationPage page;
        // With 26 entries and 25 a page, the second page starts at offset 25 and ends at min(50,
        // 26) = 26, so it holds one row. Only entry 0 is already sent; the last part of the test
        // opens that one.
        for (qint64 n = offset; n < std::min<qint64>(offset + 25, 26); ++n) {
            page.items.append(
                invitationOf(madeUserId(int(n)), QStringLiteral("oseba%1@example.com").arg(n),
                    n == 0 ? Status::sent : Status::ready));
        }
        page.total = 26;
        return QtFuture::makeReadyFuture(page);
    };
    ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
    settleScreens();
    // The range and the paging buttons are read from the history, so it is opened before they are
    // checked.
    dialog.showHistory(true);
    settleScreens();
    const auto range = [&] {
        return keyed<QLabel>(&dialog, u"viewer-app-invitation-range"_qs)->text();
    };
    const auto enabled = [&](const QString &key) {
        return keyed<QAbstractButton>(&dialog, key)->isEnabled();
    };
    EXPECT_EQ(range(), u"1–25 od 26"_qs);
    EXPECT_FALSE(enabled(u"viewer-app-invitation-previous"_qs));
    EXPECT_TRUE(enabled(u"viewer-app-invitation-next"_qs));

    auto *search = keyed<QLineEdit>(&dialog, u"viewer-app-invitation-search"_qs);
    search->setText(u" oseba "_qs);
    // The search runs with the blanks trimmed and from offset 0. This text, and not the one typed
    // next, is what paging has to keep.
    dialog.runSearch();
    settleScreens();
    EXPECT_EQ(service.invitationsAsked.last(), AskedPage(0, u"oseba"_qs));
    search->setText(u"neposlano"_qs);
    keyed<QAbstractButton>(&dialog, u"viewer-app-invitation-next"_qs)->click();
    settleScreens();
    EXPECT_EQ(service.invitationsAsked.last(), AskedPage(25, u"oseba"_qs));
    // A page with a single row still reads as a range, with both ends the same.
    EXPECT_EQ(range(), u"26–26 od 26"_qs);
    EXPECT_TRUE(enabled(u"viewer-app-invitation-previous"_qs));
    EXPECT_FALSE(enabled(u"viewer-app-invitation-next"_qs));

    // A sent invitation opened from the history shows its time and offers only a new one.
    keyed<QAbstractButton>(&dialog, u"viewer-app-invitation-previous"_qs)->click();
    settleScreens();
    // The sent entry is on the first page, which is why the test pages back before opening it.
    keyed<QAbstractButton>(&dialog, u"viewer-app-invitation-item-"_qs + madeUserId(0))->click();
    settleScreens();
    EXPECT_TRUE(dialog.showsReview());
    EXPECT_TRUE(showsText(&dialog, u"Poslano "_qs));
    EXPECT_FALSE(offers(dialog, u"viewer-app-invitation-send"_qs));
    EXPECT_TRUE(offers(dialog, u"viewer-app-invitation-new"_qs));
}

TEST_F(InvitationDialog, AnotherAccountClosesTheDialogAndHidesTheEntryUntilConfirmed)
{
    ViewerAppInvitationDialog dialog(service, u"povabila@korvane.si"_qs);
    // The entry gets a service of its own while the dialog uses the fixture's, so the account
    // change below has to be announced on both.
    auto *entryService = new FakeAdministrationService;
    entryService->signedIn = kAdmin;
    // The lambda below refers to this object, so it is declared before the entry and outlives it.
    HeldCall<bool> check;
    ViewerAppInvitationEntry entry(entryService);
    settleScreens();
    ASSERT_TRUE(entry.isShown());

    // Installed only after the first check has shown the entry. From here on the administrator
    // check stays open until the test answers it.
    entryService->onIsAdmin = [&] { return check.future(); };
    const ViewerCloudAccount other{ kUserId, u"ana@example.com"_qs };
    service.switchAccount(other);
    entryService->switchAccount(other);
    // Nothing has settled since the switch, and the new check is still unanswered. The dialog
    // closes and the entry hides on the change itself, without waiting to learn whether the new
    // account is an administrator.
    EXPECT_TRUE(dialog.isClosedToSession());
    EXPECT_TRUE(showsText(&dialog,
        u"Skrbniški dostop ni več na voljo ali pa se je račun spremenil. Zapri okno in ga odpri s skrbniškim računom."_qs));
    EXPECT_FALSE(entry.isShown()) << "hidden at once";
    // The new account turns out to be an administrator too, so the entry comes back.
    check.answer(true);
    settleScreens();
    EXPECT_TRUE(entry.isShown());
}

} // namespace
} // namespace korvane::app_invitation_dialog_test
