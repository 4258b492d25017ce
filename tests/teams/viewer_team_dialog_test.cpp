/*
 * Drives the team dialog from opening to closing: account checks, the busy state, confirmations,
 * creating a team, accepting, inviting and sending e-mail. A test gives the fake service standing
 * answers before a click, or leaves a call open and answers it later, which holds the dialog in
 * the middle of an operation. After settling, it compares the page, the shown texts, the
 * controller's frame and the recorded calls. The dialog's result tells the opener whether
 * something changed, so several tests end by closing it. The last test walks through the main
 * pages to save their pictures.
 */
#include "local_zone.h"
#include "support/gallery.h"
#include "support/message_catcher.h"
#include "team_dialog_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace korvane::viewer_team_dialog_test {

using namespace korvane::testing;
using Page = ViewerTeamDialogPage;

// A lower-case UUID of version 4: its third group starts with a 4. The tests for malformed ids are
// made by altering this one.
const QString kTargetId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Builds one entry of the shared project list as the service returns it. Without an end date the
// access does not run out.
ViewerTeamSharedProject shared(const QString &team, const ViewerTeamProjectRef &project,
    std::optional<Instant> accessExpiresAt = std::nullopt)
{
    ViewerTeamSharedProject entry;
    entry.teamId = team;
    entry.project = project;
    entry.accessExpiresAt = accessExpiresAt;
    return entry;
}

struct TeamDialogTest : ::testing::Test
{
    // Expected texts show local time: 10:30 UTC on 10 March reads as 11:30, and 21:59:59.999999
    // UTC on 1 April as 23:59, because summer time has begun by then.
    LocalZone zone{ "Europe/Ljubljana" };
};

// Frame.

TEST_F(TeamDialogTest, AnotherAccountAtOpeningShowsTheBlockedTextAndClosesWithFalse)
{
    // The second function changes the service's account before the dialog opens, so the difference
    // is found at the start and not a single service call is made.
    TeamDialogMachine machine(
        {}, [](FakeTeamService &service) { service.account = QStringLiteral("other"); });
    EXPECT_TRUE(machine.service.calls.empty());
    EXPECT_TRUE(
        machine.shows(QStringLiteral("Zapri to okno in ponovno odpri ekipo z želenim računom.")));
    EXPECT_EQ(machine.controller().title(), QStringLiteral("Prijavljeni račun se je spremenil"));
    EXPECT_FALSE(machine.find(QStringLiteral("team-dialog-back")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-dialog-done")));
    // Compared with an optional that holds false, since an unset result is not equal to it. The
    // check thus proves that the dialog really gave a result.
    EXPECT_EQ(machine.view->result(), std::optional(false));
}

TEST_F(TeamDialogTest, AnAppLinkIdThatIsNoLowerCaseUuidMakesNoCall)
{
    // Each id breaks one rule: capital letters, 35 characters where 36 are needed, and a version
    // digit of 6 in place of 4. The page still appears, but its refresh is disabled and nothing is
    // asked of the service.
    for (const QString &id : { kTargetId.toUpper(), kTargetId.left(35),
             QStringLiteral("0f8fad5b-d9cb-669f-a165-70867728950e") }) {
        SCOPED_TRACE(id.toStdString());
        TeamDialogMachine machine(
            [&](ViewerTeamDialog &dialog) { dialog.initialInvitationId = id; });
        EXPECT_TRUE(machine.service.calls.empty());
        ASSERT_TRUE(machine.find(QStringLiteral("team-target-invitation-refresh")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-target-invitation-refresh"))->isEnabled());
        EXPECT_TRUE(machine.shows(QStringLiteral("Povabilo za ta račun ni na voljo.")));
    }
}

TEST_F(TeamDialogTest, AnAccountChangeDuringASendBlocksAndTheLateAnswerChangesNothing)
{
    // The invitation is sent and left unanswered, then the account changes, and the answer arrives
    // after that. It belongs to the former account, so it may not alter the form or start another
    // call.
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite")));
    machine.typeRecipients(QStringLiteral("nova@example.com"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-project:owner-1/p-2")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-send")));
    ASSERT_EQ(machine.service.callsOf(QStringLiteral("invite")).size(), 1);

    machine.service.switchAccount(QStringLiteral("other"));
    machine.settle();
    EXPECT_TRUE(machine.controller().frame().blocked);
    // Counted after the change of account has settled, so calls made because of the change itself
    // are not blamed on the late answer.
    const qsizetype callsBefore = machine.service.calls.size();
    machine.service.answer(QStringLiteral("invite"),
        teamInvitation(QStringLiteral("inv-9"), QStringLiteral("nova@example.com")));
    machine.settle();
    // The service did create the invitation, yet no outcome is recorded. The busy state must end
    // all the same, or the blocked dialog could not be closed.
    EXPECT_TRUE(machine.controller().form().outcomes.isEmpty());
    EXPECT_FALSE(machine.controller().frame().busy);
    EXPECT_EQ(machine.service.calls.size(), callsBefore);
    ASSERT_TRUE(machine.click(QStringLiteral("team-dialog-done")));
    EXPECT_EQ(machine.view->result(), std::optional(false));
}

TEST_F(TeamDialogTest, WhileBusyOnlyTheAcceptedPagesClose)
{
    const ViewerTeamInvitation invitation = teamInvitation(QStringLiteral("inv-1"),
        QStringLiteral("lastnik@example.com"), { teamProject(QStringLiteral("p-1"), u"A"_qs) });
    {
        // Opening starts listTeams, which is not answered yet. That keeps the dialog busy, with
        // both ways of closing it disabled.
        TeamDialogMachine machine;
        EXPECT_TRUE(machine.controller().frame().busy);
        EXPECT_FALSE(machine.find(QStringLiteral("team-dialog-done"))->isEnabled());
        EXPECT_FALSE(machine.view->closeButton()->isEnabled());

        machine.service.answer(
            QStringLiteral("listTeams"), ViewerTeamOverview{ {}, { invitation } });
        machine.settle();
        // Acceptance is answered at once, but the project listing after it is not. This leaves the
        // dialog busy on the accepted page, where closing is allowed because the membership is
        // already stored.
        machine.service.always(QStringLiteral("accept"));
        ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-accept:inv-1")));
        EXPECT_EQ(machine.page(), Page::accepted);
        EXPECT_TRUE(machine.controller().frame().busy); // the projects are still being listed
        EXPECT_TRUE(machine.find(QStringLiteral("team-dialog-done"))->isEnabled());
    }
    {
        // The same rule for an invitation opened by its id. Here accept is left open as well, so
        // both moments can be compared: closing is barred before the answer and allowed after it,
        // while the listing still runs.
        TeamDialogMachine machine(
            [](ViewerTeamDialog &dialog) { dialog.initialInvitationId = kTargetId; });
        ViewerTeamInvitation target = invitation;
        target.id = kTargetId;
        machine.service.answer(QStringLiteral("listTeams"), ViewerTeamOverview{ {}, { target } });
        machine.settle();
        ASSERT_TRUE(machine.click(QStringLiteral("team-target-invitation-accept")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-dialog-done"))->isEnabled());
        machine.service.answer(QStringLiteral("accept"));
        machine.settle();
        EXPECT_TRUE(machine.controller().frame().busy);
        EXPECT_TRUE(machine.find(QStringLiteral("team-dialog-done"))->isEnabled());
        EXPECT_TRUE(
            machine.shows(QStringLiteral("Povabilo je sprejeto. Članstvo v ekipi je potrjeno.")));
        ASSERT_TRUE(machine.click(QStringLiteral("team-dialog-done")));
        // Closing gives true because the membership changed, even though the project list never
        // arrived.
        EXPECT_EQ(machine.view->result(), std::optional(true));
    }
}

TEST_F(TeamDialogTest, AConfirmationHidesEveryPageBodyButTheTables)
{
    // On an ordinary page a question replaces the body and takes away the back button, so the user
    // has to answer it. The access table stays in place behind its question.
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.find<QWidget>(QStringLiteral("team-page")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-revoke:inv-1")));
    EXPECT_TRUE(machine.shows(QStringLiteral(
        "Prekličem povabilo za cene@example.com? Uporabnik ga ne bo več mogel sprejeti.")));
    EXPECT_FALSE(machine.find<QWidget>(QStringLiteral("team-page")));
    EXPECT_FALSE(machine.find(QStringLiteral("team-dialog-back")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-confirmation-back")));
    // Going back from the question must not revoke anything.
    EXPECT_TRUE(machine.service.callsOf(QStringLiteral("revokeInvitation")).isEmpty());

    ASSERT_TRUE(machine.click(QStringLiteral("team-access-matrix")));
    ASSERT_EQ(machine.page(), Page::matrix);
    // The question is raised directly with an action that does nothing, since just the layout of
    // the table page matters here.
    machine.controller().confirm(QStringLiteral("Vprašanje"), [] {});
    machine.settle();
    EXPECT_TRUE(machine.find<QWidget>(QStringLiteral("team-page")));
}

TEST_F(TeamDialogTest, BackOnTheAdministrationPageReloadsTheOverviewAndStaysWhenThatFails)
{
    TeamDialogMachine machine;
    machine.openAdmin();
    // The click starts a listTeams call, and the failure scripted next answers that open call. The
    // page must not change before a fresh overview has arrived.
    ASSERT_TRUE(machine.click(QStringLiteral("team-dialog-back")));
    machine.service.failWith(QStringLiteral("listTeams"), ViewerTeamFailure::unavailable);
    machine.settle();
    EXPECT_EQ(machine.page(), Page::admin);
    EXPECT_TRUE(machine.shows(viewerTeamFailureMessage(ViewerTeamFailure::unavailable)));
    EXPECT_TRUE(machine.controller().frame().noticeIsError);
}

// With the text sized in pixels, as the program's theme sizes it, the administration page's
// headings are 1.15 times the text, and no size below zero is asked of Qt on the way.
TEST_F(TeamDialogTest, HeadingsAreLargerThanTheTextWithoutAFontWarning)
{
    const QFont before = QApplication::font();
    QFont inPixels = before;
    // A font sized in pixels reports a point size of -1. Scaling that by 1.15 would ask Qt for a
    // negative size and bring up the warning that the catcher below listens for.
    inPixels.setPixelSize(14);
    QApplication::setFont(inPixels);
    // The guard puts the font back even when an ASSERT leaves the test early. It is declared
    // before the machine, so the dialog is gone by the time the font changes again.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    const QtMessageCatcher fontWarnings(QStringLiteral("QFont::setPointSizeF"));
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_EQ(machine.page(), Page::admin);
    const QLabel *heading = nullptr;
    for (const QLabel *label : machine.view->findChildren<QLabel *>()) {
        // The number of active members is part of the text, so the heading is found only if the
        // fixture's snapshot keeps two of them.
        heading = label->text() == QStringLiteral("Aktivni člani: 2") ? label : heading;
    }
    ASSERT_NE(heading, nullptr);
    // 14 × 1.15 is 16.1, which rounds to 16 pixels.
    EXPECT_EQ(heading->font().pixelSize(), qRound(14 * 1.15));
    EXPECT_TRUE(fontWarnings.caught().isEmpty()) << fontWarnings.report();
}

// Creation and acceptance.

TEST_F(TeamDialogTest, ATeamIsCreatedWithItsTrimmedNameAndABlankOneIsRefusedLocally)
{
    TeamDialogMachine machine;
    machine.service.answer(QStringLiteral("listTeams"), ViewerTeamOverview{});
    machine.settle();
    ASSERT_TRUE(machine.click(QStringLiteral("team-create")));
    // Three spaces: the field is not empty, but nothing is left of the name once it is trimmed. It
    // must be refused without a service call.
    machine.find<QLineEdit>(QStringLiteral("team-name"))->setText(QStringLiteral("   "));
    ASSERT_TRUE(machine.click(QStringLiteral("team-create-submit")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Vpiši ime ekipe.")));
    EXPECT_TRUE(machine.service.callsOf(QStringLiteral("createTeam")).isEmpty());

    machine.find<QLineEdit>(QStringLiteral("team-name"))->setText(QStringLiteral("  Ekipa A "));
    machine.service.always(QStringLiteral("createTeam"),
        ViewerTeam{ kTeam, QStringLiteral("Ekipa A"), ViewerTeamRole::owner });
    // Creating a team leads on to its administration page, which loads a snapshot. Without this
    // answer the dialog would wait there.
    machine.service.always(QStringLiteral("loadAdmin"), teamSnapshot());
    ASSERT_TRUE(machine.click(QStringLiteral("team-create-submit")));
    // The service gets the name without its outer spaces, while the space inside it stays.
    EXPECT_EQ(machine.service.callsOf(QStringLiteral("createTeam")).front()->arguments,
        QStringList{ QStringLiteral("Ekipa A") });
    EXPECT_EQ(machine.page(), Page::admin);
    EXPECT_TRUE(machine.controller().frame().changed);
}

TEST_F(TeamDialogTest, AcceptingListsTheTeamsActiveProjectsAndOpensTheOnlyOne)
{
    const ViewerTeamProjectRef a =
        teamProject(QStringLiteral("p-a"), QStringLiteral("Atrij"), QStringLiteral("x"));
    const ViewerTeamProjectRef b =
        teamProject(QStringLiteral("p-b"), QStringLiteral("bazen"), QStringLiteral("x"));
    const ViewerTeamProjectRef c =
        teamProject(QStringLiteral("p-c"), QStringLiteral("Cesta"), QStringLiteral("x"));
    const ViewerTeamInvitation invitation =
        teamInvitation(QStringLiteral("inv-1"), QStringLiteral("lastnik@example.com"), { a, b, c });
    // One accepted invitation, met with different project lists. The invitation names three
    // projects, but the page goes by what the service lists afterwards.
    struct Case
    {
        QList<ViewerTeamSharedProject> shared;
        QString line;
        QString button;
        // The project handed to the opener: set when exactly one active project is left, and unset
        // otherwise, so that the opener shows the list.
        std::optional<QString> handedOver;
    };
    const Instant past = teamTime("2026-03-01T10:00:00Z");
    // In the first case the ended bazen and the entry of team-2 drop out, and the rest is sorted
    // by name although Cesta came first. In the second, Atrij has ended, so bazen is the only one
    // and the button opens it directly.
    const QList<Case> cases{
        { { shared(kTeam, c), shared(kTeam, b, past), shared(kTeam, a),
              shared(QStringLiteral("team-2"), b) },
            QStringLiteral("Atrij · Cesta"), QStringLiteral("Prikaži moje projekte"),
            std::nullopt },
        { { shared(kTeam, b), shared(kTeam, a, past) }, QStringLiteral("bazen"),
            QStringLiteral("Odpri projekt"), QStringLiteral("p-b") },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.line.toStdString());
        TeamDialogMachine machine;
        machine.service.answer(
            QStringLiteral("listTeams"), ViewerTeamOverview{ {}, { invitation } });
        machine.settle();
        machine.service.always(QStringLiteral("accept"));
        // Scripted before the click, because the listing follows the acceptance without another
        // action by the user.
        machine.service.always(QStringLiteral("listSharedProjects"), item.shared);
        ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-accept:inv-1")));
        EXPECT_EQ(machine.page(), Page::accepted);
        EXPECT_TRUE(machine.shows(QStringLiteral("Članstvo v ekipi je potrjeno.")));
        EXPECT_TRUE(machine.shows(item.line));
        QAbstractButton *open = machine.find(QStringLiteral("team-accepted-projects"));
        ASSERT_TRUE(open);
        EXPECT_EQ(open->text(), item.button);
        ASSERT_TRUE(machine.click(QStringLiteral("team-accepted-projects")));
        ASSERT_EQ(machine.opened.size(), 1u);
        // The team goes along in both cases, so the opener knows where the projects belong even
        // when no single project is chosen.
        EXPECT_EQ(machine.opened.front().first, kTeam);
        EXPECT_EQ(machine.opened.front().second, item.handedOver);
        EXPECT_EQ(machine.view->result(), std::optional(true));
    }
}

TEST_F(TeamDialogTest, AFailedListingAfterAcceptanceKeepsTheAcceptedPageWithAPlainNotice)
{
    TeamDialogMachine machine;
    machine.service.answer(QStringLiteral("listTeams"),
        ViewerTeamOverview{ {}, { teamInvitation(QStringLiteral("inv-1"), u"a@b.si"_qs) } });
    machine.settle();
    machine.service.always(QStringLiteral("accept"));
    // The listing fails for good while the acceptance has succeeded. The page must keep saying
    // that the membership stands.
    machine.service.failAlways(
        QStringLiteral("listSharedProjects"), ViewerTeamFailure::unavailable);
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-accept:inv-1")));
    EXPECT_EQ(machine.page(), Page::accepted);
    EXPECT_TRUE(
        machine.shows(QStringLiteral("Povabilo je sprejeto, osvežitev seznama pa ni uspela. "
                                     "Trenutne dostope ponovno preverimo ob prikazu projektov.")));
    // The notice is plain and not an error, since what the user asked for was done. The button
    // then offers to check the projects rather than to open them.
    EXPECT_FALSE(machine.controller().frame().noticeIsError);
    EXPECT_TRUE(machine.shows(QStringLiteral("Aktivnih projektov še ni bilo mogoče preveriti.")));
    EXPECT_EQ(machine.find(QStringLiteral("team-accepted-projects"))->text(),
        QStringLiteral("Preveri moje projekte"));
}

// Inviting.

TEST_F(TeamDialogTest, ALoneActiveMembersAddressOpensTheMemberPageAndSendsNothing)
{
    // The typed address differs from the member's just in its capital letters and must still be
    // recognised. No project is chosen either, so the check for members comes before the one that
    // asks for a project.
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite")));
    machine.typeRecipients(QStringLiteral("ANA@example.com"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
    EXPECT_EQ(machine.page(), Page::member);
    EXPECT_TRUE(
        machine.shows(QStringLiteral("Uporabnik je že član ekipe. Tukaj uredi njegove projekte.")));
    EXPECT_EQ(machine.controller().selectedMember()->userId, QStringLiteral("user-2"));
    EXPECT_TRUE(machine.service.callsOf(QStringLiteral("invite")).isEmpty());
}

TEST_F(TeamDialogTest, ThreeRecipientsWithTheSecondFailingGiveThreeCards)
{
    // Invitations go out one after the other, each waiting for the answer to the one before. The
    // test answers them singly: a success, a conflict and a success.
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite")));
    // A line break and a semicolon both separate addresses, and the space after the semicolon is
    // dropped.
    machine.typeRecipients(QStringLiteral("a@example.com\nb@example.com; c@example.com"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-project:owner-1/p-1")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-send-email"))); // e-mail off
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Prejemniki (3)")));
    EXPECT_TRUE(
        machine.shows(QStringLiteral("Povabilo bo prikazano v Viewerju. E-pošta se ne pošlje.")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-send")));
    // The first invitation is still unanswered here, so the count stands at 0 of 3 while a card
    // already shows the work in progress.
    EXPECT_TRUE(machine.shows(QStringLiteral("0 od 3 prejemnikov obdelanih")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Pripravljam povabilo in preverjam pošiljanje…")));
    saveGallery(
        *machine.view, QStringLiteral("team_invite_results_mid_send"), QStringLiteral("teams"));

    machine.service.answer(QStringLiteral("invite"),
        teamInvitation(QStringLiteral("inv-a"), QStringLiteral("a@example.com")));
    machine.settle();
    // The failure belongs to the second recipient alone. It must not stop the third, which the
    // three recorded calls prove.
    machine.service.failWith(QStringLiteral("invite"), ViewerTeamFailure::conflict);
    machine.settle();
    machine.service.answer(QStringLiteral("invite"),
        teamInvitation(QStringLiteral("inv-c"), QStringLiteral("c@example.com")));
    machine.settle();
    const QList<const FakeTeamService::Call *> invites =
        machine.service.callsOf(QStringLiteral("invite"));
    ASSERT_EQ(invites.size(), 3);
    // The last argument joins the project key and its end date with an @ sign, and a dash stands
    // for no end date.
    EXPECT_EQ(invites.at(1)->arguments,
        (QStringList{ QStringLiteral("b@example.com"), kTeam, QStringLiteral("owner-1/p-1@-") }));
    // Sending e-mail was switched off before the review, so the successful invitations must not
    // cause any mail.
    EXPECT_TRUE(machine.service.callsOf(QStringLiteral("sendInvitationEmail")).isEmpty());
    EXPECT_EQ(machine.controller().form().outcomes.size(), 3);
    // The outcomes keep the order of the recipients, so index 1 is the address that met the
    // conflict.
    EXPECT_EQ(machine.controller().form().outcomes.at(1).message,
        viewerTeamFailureMessage(ViewerTeamFailure::conflict));
    EXPECT_TRUE(machine.shows(QStringLiteral("3 od 3 prejemnikov obdelanih")));
    EXPECT_TRUE(machine.shows(viewerTeamEmailStatusText(ViewerTeamEmailStatus::notSent)));
}

TEST_F(TeamDialogTest, TheReviewRefusesWhatCannotBeInvited)
{
    struct Case
    {
        const char *name;
        QString recipients;
        // Fills in the rest of the form after the addresses have been typed, so each case can
        // leave out or spoil one thing.
        std::function<void(TeamDialogMachine &)> form;
        QString notice;
    };
    const QList<Case> cases{
        { "no project", QStringLiteral("nova@example.com"), [](TeamDialogMachine &) {},
            QStringLiteral("Izberi vsaj en projekt.") },
        { "a past end", QStringLiteral("nova@example.com"),
            [](TeamDialogMachine &machine) {
                machine.click(QStringLiteral("team-invite-project:owner-1/p-1"));
                // The past date is written straight into the form, without going through a picker,
                // so the review's own check is what refuses it.
                machine.controller().form().accessUntil = teamTime("2026-03-09T10:00:00Z");
            },
            QStringLiteral("Izberi prihodnji datum konca dostopa.") },
        { "21 addresses",
            [] {
                QStringList many;
                // The addresses run from u0 to u20, one more than allowed. No project is chosen in
                // this case, so the notice also shows that the limit is checked before the missing
                // project.
                for (int i = 0; i < 21; ++i) {
                    many.append(QStringLiteral("u%1@example.com").arg(i));
                }
                return many.join(u',');
            }(),
            [](TeamDialogMachine &) {}, QStringLiteral("Naenkrat lahko povabiš največ 20 oseb.") },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        TeamDialogMachine machine;
        machine.openAdmin();
        ASSERT_TRUE(machine.click(QStringLiteral("team-invite")));
        machine.typeRecipients(item.recipients);
        item.form(machine);
        ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
        EXPECT_EQ(machine.page(), Page::invite);
        EXPECT_TRUE(machine.shows(item.notice));
        EXPECT_TRUE(machine.controller().frame().noticeIsError);
    }
}

TEST_F(TeamDialogTest, AFocusProjectOfAnotherOwnerIsNeitherCountedNorInvited)
{
    // The dialog is opened for a project of another owner, which the team's administrator cannot
    // offer from here.
    TeamDialogMachine machine([](ViewerTeamDialog &dialog) {
        dialog.focusProject =
            teamProject(QStringLiteral("p-9"), QStringLiteral("Tuji"), QStringLiteral("other"));
    });
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite")));
    // The key stays in the selection, but the count and the review consider just projects that can
    // be invited to. Hence the text says 0 and the review asks for a project.
    EXPECT_TRUE(machine.controller().form().selectedProjects.contains(u"other/p-9"_qs));
    EXPECT_EQ(machine.find<QLabel>(QStringLiteral("team-invite-selected-count"))->text(),
        QStringLiteral("Izbrano: 0 projektov"));
    machine.typeRecipients(QStringLiteral("nova@example.com"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Izberi vsaj en projekt.")));
    EXPECT_EQ(machine.page(), Page::invite);
}

TEST_F(TeamDialogTest, AnEditKeepsTwoDifferentEndDatesUntilACommonOneIsChosen)
{
    // Both moments are the end of a local day in summer time, so each reads as 23:59 on its own
    // date.
    const Instant first = teamTime("2026-04-01T21:59:59.999999Z");
    const Instant second = teamTime("2026-05-01T21:59:59.999999Z");
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    admin.invitations = { teamInvitation(QStringLiteral("inv-1"),
        QStringLiteral("cene@example.com"),
        { teamProject(QStringLiteral("p-1"), QStringLiteral("Hiša Novak"), kOwner, first),
            teamProject(QStringLiteral("p-2"), QStringLiteral("Blok Center"), kOwner, second) }) };
    TeamDialogMachine machine;
    machine.openAdmin(admin);
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-detail:inv-1")));
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-edit")));
    EXPECT_TRUE(
        machine.shows(QStringLiteral("Obstoječi projekti imajo različne roke in jih ohranijo.")));
    // An edit changes the projects of an existing invitation, so its recipient is fixed.
    EXPECT_FALSE(machine.find<QPlainTextEdit>(QStringLiteral("team-recipient"))->isEnabled());
    saveGallery(*machine.view, QStringLiteral("team_invite_edited"), QStringLiteral("teams"));
    // The review is opened without choosing a date. Each project must then keep its own end, and
    // neither may take over the other's.
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-review")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Hiša Novak · do 1. 4. 2026 23:59")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Blok Center · do 1. 5. 2026 23:59")));
    EXPECT_EQ(machine.find(QStringLiteral("team-invite-send"))->text(),
        QStringLiteral("Shrani spremembe povabila"));
    machine.service.always(QStringLiteral("updateInvitation"), admin.invitations.front());
    ASSERT_TRUE(machine.click(QStringLiteral("team-invite-send")));
    const auto updates = machine.service.callsOf(QStringLiteral("updateInvitation"));
    ASSERT_EQ(updates.size(), 1);
    // The expected list has p-2 ahead of p-1, the reverse of the order in the invitation. Each key
    // carries its own end date, so swapped dates would be noticed.
    EXPECT_EQ(updates.front()->arguments,
        (QStringList{ QStringLiteral("inv-1"),
            QStringLiteral("owner-1/p-2@") + formatIso8601Utc(second),
            QStringLiteral("owner-1/p-1@") + formatIso8601Utc(first) }));
}

// Invitation cards and e-mail.

TEST_F(TeamDialogTest, ASentEmailStaysSentAfterAReloadOfTheSameVersionAndANewerOneForgetsIt)
{
    // The result of a send is kept in the dialog next to the snapshot. It holds for one version of
    // the invitation and is dropped when a newer version arrives.
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-detail:inv-1")));
    machine.service.always(QStringLiteral("sendInvitationEmail"),
        ViewerTeamEmailResult{ ViewerTeamEmailStatus::sent, teamTime("2026-03-10T10:30:00Z") });
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-send:inv-1")));
    EXPECT_EQ(machine.page(), Page::invitation);
    EXPECT_TRUE(machine.shows(viewerTeamEmailStatusText(ViewerTeamEmailStatus::sent)));
    // The time comes from the service's answer, 10:30 UTC, and is shown as 11:30 local time.
    EXPECT_TRUE(machine.shows(QStringLiteral("Zadnje potrjeno pošiljanje: 10. 3. 2026 11:30")));
    // A confirmed send disables the button, so the same version is not mailed twice.
    EXPECT_FALSE(machine.find(QStringLiteral("team-invitation-send:inv-1"))->isEnabled());

    ViewerTeamAdminSnapshot newer = teamSnapshot();
    // A changed invitation may be mailed again: the kept result disappears and the button comes
    // back to life.
    newer.invitations.front().version = 2;
    machine.service.always(QStringLiteral("loadAdmin"), newer);
    machine.controller().refreshMatrix(); // any fresh snapshot
    machine.settle();
    EXPECT_FALSE(machine.controller().mail().result(QStringLiteral("inv-1")));
    EXPECT_TRUE(machine.find(QStringLiteral("team-invitation-send:inv-1"))->isEnabled());
}

TEST_F(TeamDialogTest, AnUnconfirmedSendLeavesTheInvitationUncertain)
{
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    ViewerTeamInvitation &invitation = admin.invitations.front();
    // A failed status lets the card offer another send. It is set through the reference before the
    // append below, which may move the elements of the list.
    invitation.emailStatus = ViewerTeamEmailStatus::failed;
    ViewerTeamInvitation lapsed = teamInvitation(QStringLiteral("inv-2"), u"dan@example.com"_qs);
    lapsed.expiresAt = teamTime("2026-03-01T10:00:00Z");
    admin.invitations.append(lapsed);
    // Neither failure tells whether the mail went out, so both must end in the same uncertain
    // status, each with its own message.
    for (const ViewerTeamFailure failure :
        { ViewerTeamFailure::unavailable, ViewerTeamFailure::uncertain }) {
        SCOPED_TRACE(int(failure));
        TeamDialogMachine machine;
        machine.openAdmin(admin);
        machine.service.failAlways(QStringLiteral("sendInvitationEmail"), failure);
        ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-detail:inv-1")));
        ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-send:inv-1")));
        EXPECT_TRUE(machine.shows(viewerTeamEmailStatusText(ViewerTeamEmailStatus::uncertain)));
        EXPECT_TRUE(machine.shows(viewerTeamFailureMessage(failure)));
        // While it is unknown whether the mail arrived, sending, editing and reminding are all
        // locked for this invitation. The buttons stay in place but disabled, so their presence is
        // checked first.
        for (const QString &key :
            { QStringLiteral("team-invitation-send:inv-1"), QStringLiteral("team-invitation-edit"),
                QStringLiteral("team-invitation-remind") }) {
            ASSERT_TRUE(machine.find(key)) << key.toStdString();
            EXPECT_FALSE(machine.find(key)->isEnabled()) << key.toStdString();
        }
        // The lock belongs to one invitation. The lapsed inv-2 on the administration page can
        // still be renewed.
        machine.controller().go(Page::admin);
        machine.settle();
        EXPECT_TRUE(machine.find(QStringLiteral("team-invitation-renew:inv-2"))->isEnabled());
    }
}

// Gallery.

TEST_F(TeamDialogTest, Gallery)
{
    {
        // The first picture is taken before listTeams is answered, which is the only moment when
        // the busy state shows. Each block uses a new machine, so no state passes from one picture
        // to the next.
        TeamDialogMachine machine;
        saveGallery(*machine.view, QStringLiteral("team_busy"), QStringLiteral("teams"));
        machine.service.answer(QStringLiteral("listTeams"), ViewerTeamOverview{});
        machine.settle();
        saveGallery(*machine.view, QStringLiteral("team_overview_empty"), QStringLiteral("teams"));
    }
    {
        TeamDialogMachine machine;
        ViewerTeamOverview full = teamOverview();
        full.invitations = { teamInvitation(QStringLiteral("inv-1"),
            QStringLiteral("lastnik@example.com"),
            { teamProject(QStringLiteral("p-1"), QStringLiteral("Hiša Novak"), QStringLiteral("x")),
                teamProject(
                    QStringLiteral("p-2"), QStringLiteral("Blok Center"), QStringLiteral("x")) }) };
        machine.service.answer(QStringLiteral("listTeams"), full);
        machine.settle();
        saveGallery(*machine.view, QStringLiteral("team_overview_full"), QStringLiteral("teams"));
    }
    {
        TeamDialogMachine machine(
            {}, [](FakeTeamService &service) { service.account = QStringLiteral("other"); });
        saveGallery(*machine.view, QStringLiteral("team_blocked"), QStringLiteral("teams"));
    }
    {
        TeamDialogMachine machine([](ViewerTeamDialog &dialog) {
            dialog.initialInvitationId = kTargetId;
            dialog.onChangeAccount = [] {};
        });
        // The overview is empty although the dialog was opened for a certain invitation, which
        // gives the page that says it is not available.
        machine.service.answer(QStringLiteral("listTeams"), ViewerTeamOverview{});
        machine.settle();
        saveGallery(*machine.view, QStringLiteral("team_app_link_without_invitation"),
            QStringLiteral("teams"));
    }
    {
        TeamDialogMachine machine(
            [](ViewerTeamDialog &dialog) { dialog.initialInvitationId = kTargetId; });
        ViewerTeamInvitation target =
            teamInvitation(kTargetId, QStringLiteral("lastnik@example.com"),
                { teamProject(
                    QStringLiteral("p-1"), QStringLiteral("Hiša Novak"), QStringLiteral("x")) });
        machine.service.answer(QStringLiteral("listTeams"), ViewerTeamOverview{ {}, { target } });
        machine.settle();
        saveGallery(
            *machine.view, QStringLiteral("team_app_link_invitation"), QStringLiteral("teams"));
        // Both answers are in place before the click, so the picture shows the finished accepted
        // page and not the listing in progress.
        machine.service.always(QStringLiteral("accept"));
        machine.service.always(QStringLiteral("listSharedProjects"),
            QList<ViewerTeamSharedProject>{ shared(kTeam, target.projects.front()) });
        machine.click(QStringLiteral("team-target-invitation-accept"));
        saveGallery(
            *machine.view, QStringLiteral("team_app_link_accepted"), QStringLiteral("teams"));
    }
    {
        // These pictures share one machine and build on each other: the review opens just when an
        // address and a project are filled in.
        TeamDialogMachine machine;
        machine.openAdmin();
        saveGallery(*machine.view, QStringLiteral("team_admin"), QStringLiteral("teams"));
        machine.click(QStringLiteral("team-invite"));
        machine.typeRecipients(QStringLiteral("nova@example.com"));
        machine.click(QStringLiteral("team-invite-project:owner-1/p-1"));
        saveGallery(*machine.view, QStringLiteral("team_invite_new"), QStringLiteral("teams"));
        machine.click(QStringLiteral("team-invite-review"));
        saveGallery(*machine.view, QStringLiteral("team_invite_review"), QStringLiteral("teams"));
        // The button for revoking an invitation is on the administration page, so the test leaves
        // the review before clicking it.
        machine.controller().go(Page::admin);
        machine.settle();
        machine.click(QStringLiteral("team-invitation-revoke:inv-1"));
        saveGallery(*machine.view, QStringLiteral("team_confirmation"), QStringLiteral("teams"));
    }
}

} // namespace korvane::viewer_team_dialog_test
