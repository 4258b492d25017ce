// The account administration dialog over a fake administration: what protects an account, the
// typed confirmation, the fresh review before sending, one request id for every retry, and the
// closed screen on a loss of access.
#include "admin/screens/viewer_account_admin_dialog.h"
#include "admin_screens_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane::account_admin_dialog_test {
namespace {

using namespace korvane::testing;
using Action = ViewerAccountAdminAction;

// Fixed, so that finding it among the sent ids shows it was taken from the review and not made by
// the dialog.
const QString kPendingId = QStringLiteral("55555555-5555-4555-8555-555555555555");

// Starts from the plain case, an administrator looking at an active user who may be blocked or
// deleted, and each test changes only what it is about. The helpers look widgets up again on each
// use, so they hold no pointer to one the dialog has replaced.
struct AccountDialog : ::testing::Test
{
    FakeAdministrationService service;
    ViewerAdminConsoleUser ana = consoleUser(kUserId, u"ana@example.com"_qs, false);

    AccountDialog()
    {
        service.signedIn = kAdmin;
        service.review = reviewOf(ana);
    }

    static QPushButton *button(const ViewerAccountAdminDialog &dialog, const QString &key)
    {
        return keyed<QPushButton>(&dialog, key);
    }
    static QPushButton *submit(const ViewerAccountAdminDialog &dialog)
    {
        return button(dialog, u"viewer-account-admin-submit"_qs);
    }
    static void type(ViewerAccountAdminDialog &dialog, const QString &text)
    {
        keyed<QLineEdit>(&dialog, u"viewer-account-delete-email"_qs)->setText(text);
    }
    static void confirm(ViewerAccountAdminDialog &dialog)
    {
        // A disabled button ignores the click, so nothing is sent then. Settling afterwards lets
        // the new review and the change that follows it both finish.
        submit(dialog)->click();
        settleScreens();
    }
};

// Covers both reasons for protection: the first account is the signed-in one, the second another
// administrator's.
TEST_F(AccountDialog, OwnAndAdministratorAccountsAreProtected)
{
    const ViewerAdminConsoleUser own = consoleUser(kAdminId, kAdmin.email, true);
    const ViewerAdminConsoleUser other = consoleUser(kOtherAdminId, u"druga@example.com"_qs, true);
    for (const ViewerAdminConsoleUser &user : { own, other }) {
        SCOPED_TRACE(user.email.toStdString());
        // The review has to describe the account the dialog was opened for, so it is replaced
        // together with the user.
        service.review = reviewOf(user);
        ViewerAccountAdminDialog dialog(service, user, Action::block);
        settleScreens();
        ASSERT_TRUE(dialog.review());
        EXPECT_EQ(
            dialog.message(), u"Svojega ali drugega skrbniškega računa ni mogoče spremeniti."_qs);
        EXPECT_FALSE(submit(dialog)->isEnabled());
    }
}

// Goes through one deletion twice: the first confirmation meets changed data and stops, the second
// meets the data just shown and is sent.
TEST_F(AccountDialog, ADeletionNeedsTheExactEmailAndAFreshReviewThatMatches)
{
    ViewerAccountAdminDialog dialog(service, ana, Action::deleteAccount);
    settleScreens();
    // A difference in case, a leading space and an empty field are all refused, so the comparison
    // neither folds case nor trims.
    for (const QString &typed : { u"ANA@example.com"_qs, u" ana@example.com"_qs, QString() }) {
        type(dialog, typed);
        EXPECT_FALSE(submit(dialog)->isEnabled()) << typed.toStdString();
    }
    type(dialog, ana.email);
    EXPECT_TRUE(submit(dialog)->isEnabled());

    // Another project since the review: nothing is sent and the new counts are shown.
    service.review.ownedProjectCount = 4;
    // The dialog was opened on 3 projects; the click asks for a review again and gets 4, so what
    // was confirmed is no longer what would be deleted.
    confirm(dialog);
    EXPECT_TRUE(service.changeRequestIds.isEmpty());
    EXPECT_EQ(
        dialog.message(), u"Podatki računa so se spremenili. Preglej jih in ponovno potrdi."_qs);
    EXPECT_TRUE(showsText(&dialog, u"Osebni projekti v Cloud: 4"_qs));
    EXPECT_FALSE(submit(dialog)->isEnabled()) << "the typed e-mail was cleared";

    // The review now shown also says 4, so this time the fresh one matches and the change goes
    // out.
    type(dialog, ana.email);
    confirm(dialog);
    ASSERT_EQ(service.changeRequestIds.size(), 1);
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->status, ViewerAccountAdminResultStatus::deleted);
    EXPECT_TRUE(showsText(&dialog, u"Korvane račun in njegovi podatki v Cloud so odstranjeni."_qs));
}

// Opens two dialogs on one account with a deletion under way: the one for the deletion continues
// it, the one for a block does not.
TEST_F(AccountDialog, AnUnfinishedChangeGoesOnUnderItsRequestIdForThatActionOnly)
{
    service.review.pendingAction = Action::deleteAccount;
    service.review.pendingRequestId = kPendingId;
    service.review.accountStatus = ViewerAccountStatus::deleting;
    // Withdrawn so that the second dialog below has no permission of its own to fall back on.
    service.review.canBlock = false;

    ViewerAccountAdminDialog deletion(service, ana, Action::deleteAccount);
    settleScreens();
    EXPECT_TRUE(showsText(
        &deletion, u"Za ta račun že poteka sprememba. Preveri in nadaljuj isti postopek."_qs));
    EXPECT_EQ(submit(deletion)->text(), u"Preveri in nadaljuj"_qs);
    type(deletion, ana.email);
    // Taken after the dialog's opening review, so the comparison below counts only what the
    // confirmation asks for.
    const int reviews = service.reviewsAsked;
    confirm(deletion);
    // Compares the whole list, so it proves both the id and that there was a single send.
    EXPECT_EQ(service.changeRequestIds, QStringList{ kPendingId });
    EXPECT_EQ(service.reviewsAsked, reviews) << "a continuation sends without a new review";

    // A block while a deletion is pending is allowed only by the review's own permission.
    ViewerAccountAdminDialog block(service, ana, Action::block);
    settleScreens();
    // The pending action is a deletion, so the block dialog does not take it for its own
    // unfinished work.
    EXPECT_FALSE(block.isUnfinished());
    EXPECT_FALSE(submit(block)->isEnabled());
}

// Three clicks on one dialog meet three outcomes in turn, and only the last is final. A new id on
// a retry would make it a second operation instead of a check on the first.
TEST_F(AccountDialog, AnUncertainOrPendingOutcomeKeepsTheRequestIdForTheNextClick)
{
    int calls = 0;
    // Answers by the number of the call: first an uncertain failure, then pending, then blocked.
    // The last two return the id they were given, as a result belongs to its request.
    service.onChange = [&](const QString &requestId) {
        ++calls;
        if (calls == 1) {
            return failedFuture<ViewerAccountAdminResult>(
                ViewerAccountAdminException(ViewerAccountAdminFailure::uncertain));
        }
        if (calls == 2) {
            return QtFuture::makeReadyFuture(ViewerAccountAdminResult{
                requestId, Action::block, kUserId, ViewerAccountAdminResultStatus::pending });
        }
        return QtFuture::makeReadyFuture(ViewerAccountAdminResult{
            requestId, Action::block, kUserId, ViewerAccountAdminResultStatus::blocked });
    };
    ViewerAccountAdminDialog dialog(service, ana, Action::block);
    settleScreens();
    confirm(dialog);
    EXPECT_EQ(dialog.message(),
        u"Izida spremembe še ni mogoče potrditi. Ponovni klik preveri in nadaljuje isti postopek."_qs);
    // The failure did not clear the id, which is what lets the next click continue the same
    // change.
    ASSERT_TRUE(dialog.requestId());
    confirm(dialog);
    EXPECT_EQ(dialog.message(),
        u"Postopek še ni končan. Račun ostaja omejen. Z gumbom spodaj preveri in nadaljuj isti postopek."_qs);
    confirm(dialog);
    // Checked before the ids are compared, because a single send would also give a set of one.
    ASSERT_EQ(service.changeRequestIds.size(), 3);
    EXPECT_EQ(
        QSet<QString>(service.changeRequestIds.begin(), service.changeRequestIds.end()).size(), 1)
        << "one operation, one id";
    EXPECT_EQ(service.changeRequestIds[0], *dialog.requestId());
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(button(dialog, u"viewer-account-admin-close"_qs)->text(), u"Končano"_qs);
}

// The counterpart of the uncertain outcome: the refusal is certain, so there is nothing to
// continue.
TEST_F(AccountDialog, ADefiniteFailureForgetsTheReviewAndOffersAnotherOne)
{
    service.onChange = [](const QString &) {
        return failedFuture<ViewerAccountAdminResult>(
            ViewerAccountAdminException(ViewerAccountAdminFailure::teamOwnership));
    };
    ViewerAccountAdminDialog dialog(service, ana, Action::deleteAccount);
    settleScreens();
    type(dialog, ana.email);
    confirm(dialog);
    EXPECT_EQ(dialog.message(),
        u"Izbris je onemogočen, ker je račun lastnik ekipe z drugimi aktivnimi člani."_qs);
    // Both the review and the id are gone, so nothing of the refused attempt is carried into the
    // next one, which starts from the review button.
    EXPECT_FALSE(dialog.review());
    EXPECT_FALSE(dialog.requestId());
    EXPECT_TRUE(button(dialog, u"viewer-account-admin-review"_qs)->isVisibleTo(&dialog));
}

// Loses the account while a change is on its way, then lets that change succeed too late.
TEST_F(AccountDialog, ASignOutDuringTheCallShowsTheClosedScreenAtOnce)
{
    // Declared before the dialog and kept by the test, so the call stays open until it is answered
    // below.
    HeldCall<ViewerAccountAdminResult> held;
    service.onChange = [&](const QString &) { return held.future(); };
    ViewerAccountAdminDialog dialog(service, ana, Action::block);
    settleScreens();
    confirm(dialog);
    // Makes sure the call is really under way; otherwise the sign-out would meet an idle dialog
    // and test something else.
    ASSERT_TRUE(dialog.isBusy());
    service.switchAccount(std::nullopt);
    // No events are run between the sign-out and this check, so the dialog has to close while it
    // handles the signal itself.
    EXPECT_TRUE(dialog.isClosedToSession());
    EXPECT_TRUE(showsText(&dialog,
        u"Račun ali skrbniški dostop se je spremenil. Zapri okno in ponovno odpri upravljanje uporabnikov."_qs));
    // A success is chosen on purpose, as it is the answer that would otherwise put a result on the
    // screen.
    held.answer(ViewerAccountAdminResult{ service.changeRequestIds.value(0), Action::block, kUserId,
        ViewerAccountAdminResultStatus::blocked });
    // Gives the late answer its chance to arrive; without this the check below would pass even if
    // the dialog accepted it.
    settleScreens();
    EXPECT_FALSE(dialog.result()) << "the answer came after the account was lost";
}

} // namespace
} // namespace korvane::account_admin_dialog_test
