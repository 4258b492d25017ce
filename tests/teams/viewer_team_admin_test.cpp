/*
 * Checks how team access is administered and recorded: granting and withdrawing project access,
 * end dates, roles, filters, the access table, and the access history with its CSV export. The
 * dialog tests script a fake service by method name, click widgets by object name, then compare
 * shown texts, controller state and recorded calls. MatrixMachine and HistoryMachine build the
 * table and the history view without the dialog and keep the state outside the view, so it
 * survives a rebuild. Service times are UTC while shown times are local, which is why these
 * fixtures pin one time zone.
 */
#include "base/files.h"
#include "local_zone.h"
#include "shell/page/file_dialog_service.h"
#include "support/gallery.h"
#include "team_dialog_fixture.h"
#include "teams/screens/viewer_team_access_matrix.h"
#include "teams/screens/viewer_team_audit.h"
#include "teams/screens/viewer_team_history_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::viewer_team_admin_test {

using namespace korvane::testing;
using Page = ViewerTeamDialogPage;

struct TeamAdminTest : ::testing::Test
{
    // Ljubljana is one hour ahead of UTC in winter and two from 29 March 2026, and the tests meet
    // both offsets: 2026-03-14T22:59:59.999999Z is the last microsecond of 14 March there,
    // 2026-04-01T21:59:59.999999Z that of 1 April.
    LocalZone zone{ "Europe/Ljubljana" };
};

// Answers each save dialog with the next scripted path (none: cancelled).
class ScriptedFileDialog : public FileDialogService
{
public:
    // Opening is not scripted: it is answered as cancelled at once and leaves no entry in
    // requests.
    void chooseFileToOpen(const FileOpenRequest &, QWidget *, Chosen chosen) override
    {
        chosen(std::nullopt);
    }
    void chooseFileToSave(const FileSaveRequest &request, QWidget *, Chosen chosen) override
    {
        // The request is recorded and its answer taken off the queue before chosen runs, because
        // the callback may ask again from inside. Calling chosen first would let that second
        // question read the same answer.
        requests.push_back(request);
        std::optional<QString> answer;
        // An empty queue leaves the answer unset, so it counts as a cancel just like a queued
        // nullopt; front() on an empty deque would be undefined.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        chosen(answer);
    }
    std::deque<std::optional<QString>> answers;
    // Grows over the whole life of the object, so a test that exports several times compares
    // running totals.
    std::vector<FileSaveRequest> requests;
};

ViewerTeamMember activeMember(int i)
{
    return teamMember(QStringLiteral("user-%1").arg(i, 2, 10, QLatin1Char('0')),
        QStringLiteral("m%1@example.com").arg(i, 2, 10, QLatin1Char('0')));
}

// Access changes.

TEST_F(TeamAdminTest, TickingGrantsAtOnceAndLocksEveryBoxUntilARefreshConfirmsIt)
{
    // Answers the change and the refresh after it separately, so that the locked table between the
    // two can be examined.
    TeamDialogMachine machine;
    machine.openAdmin();
    machine.service.stopAnswering(QStringLiteral("loadAdmin"));
    machine.service.always(QStringLiteral("loadAdmin"), teamSnapshot());
    ASSERT_TRUE(machine.click(QStringLiteral("team-access-matrix")));
    ASSERT_EQ(machine.page(), Page::matrix);
    // From here a loadAdmin call stays open until it is answered by hand below. With a standing
    // answer the refresh would follow the change at once and the stale table would never be seen.
    machine.service.stopAnswering(QStringLiteral("loadAdmin"));
    auto *box = machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-2"));
    ASSERT_TRUE(box && box->isEnabled());
    box->click();
    machine.settle();
    const auto grants = machine.service.callsOf(QStringLiteral("setProjectAccess"));
    ASSERT_EQ(grants.size(), 1);
    // The recorded order is the new access value, the project as owner/id, the team and the user.
    // Later tests that read only the first argument therefore check whether access was granted or
    // withdrawn.
    EXPECT_EQ(grants.front()->arguments,
        (QStringList{ u"true"_qs, u"owner-1/p-2"_qs, kTeam, u"user-2"_qs }));
    machine.service.answer(QStringLiteral("setProjectAccess"));
    machine.settle();
    // The box is looked up again by name, because a redraw may have replaced the widget found
    // before the click.
    EXPECT_TRUE(
        machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-2"))->isChecked());
    EXPECT_TRUE(machine.find<QWidget>(QStringLiteral("team-matrix-stale")));
    for (QCheckBox *cell : machine.view->findChildren<QCheckBox *>()) {
        // The prefix picks out the access cells, so other check boxes in the view are not required
        // to be locked.
        if (cell->objectName().startsWith(u"team-access:")) {
            EXPECT_FALSE(cell->isEnabled()) << cell->objectName().toStdString();
        }
    }
    saveGallery(*machine.view, QStringLiteral("team_matrix_locked"), QStringLiteral("teams"));
    ViewerTeamAdminSnapshot confirmed = teamSnapshot();
    // The confirming snapshot has to carry the new grant itself, here without an end date, since
    // it stands for what the server holds after the change.
    confirmed.grants.append({ u"user-2"_qs, kOwner, u"p-2"_qs, std::nullopt });
    machine.service.answer(QStringLiteral("loadAdmin"), confirmed);
    machine.settle();
    EXPECT_TRUE(machine.shows(QStringLiteral("Ogled projekta prek te ekipe je dovoljen.")));
    EXPECT_FALSE(machine.find<QWidget>(QStringLiteral("team-matrix-stale")));
    // Looks at the cell of another project than the ticked one: the lock covered the whole table,
    // so its release must too.
    EXPECT_TRUE(
        machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-1"))->isEnabled());
}

// Goes through the question twice on the same cell. Going back must leave no service call and a
// ticked box; confirming must send exactly one call.
TEST_F(TeamAdminTest, UntickingAsksFirstAndOnlyTheConfirmationWithdraws)
{
    TeamDialogMachine machine;
    machine.openAdmin();
    ASSERT_TRUE(machine.click(QStringLiteral("team-access-matrix")));
    // The review has an empty list, so the question has no remaining access to name. It is a
    // standing answer because the box is clicked twice in this test.
    machine.service.always(
        QStringLiteral("reviewMemberAccess"), ViewerTeamAccessReview{ kTeam, u"user-2"_qs, {} });
    machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-1"))->click();
    machine.settle();
    EXPECT_TRUE(machine.shows(QStringLiteral("Prekličem ogled projekta »Hiša Novak« prek te ekipe "
                                             "za ana@example.com?")));
    saveGallery(*machine.view, QStringLiteral("team_matrix_confirmation"), QStringLiteral("teams"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-confirmation-back")));
    EXPECT_TRUE(machine.service.callsOf(QStringLiteral("setProjectAccess")).isEmpty());
    // The click unticked the Qt box by itself, so a ticked box here shows that going back restored
    // the granted state in the view.
    EXPECT_TRUE(
        machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-1"))->isChecked());

    machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-1"))->click();
    machine.settle();
    machine.service.always(QStringLiteral("setProjectAccess"));
    ASSERT_TRUE(machine.click(QStringLiteral("team-confirmation-confirm")));
    const auto calls = machine.service.callsOf(QStringLiteral("setProjectAccess"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.front()->arguments.front(), QStringLiteral("false"));
}

// Sets an end date and then removes it on the member page. A chosen day means access through the
// end of that local day, so the picked date has to be converted to UTC before it is sent.
TEST_F(TeamAdminTest, AnEndDateIsTheDaysEndAndRemovingItSendsNone)
{
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    admin.grants = { { u"user-2"_qs, kOwner, u"p-1"_qs, teamTime("2026-04-01T21:59:59.999999Z") } };
    TeamDialogMachine machine;
    machine.openAdmin(admin);
    ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-2")));
    machine.service.always(QStringLiteral("setProjectAccessUntil"));
    // What the date picker will return. The end of 14 March is 23:59:59.999999 in local winter
    // time, hence 22:59:59.999999Z in the first call checked below.
    machine.picker.answer = QDate(2026, 3, 14);
    auto *end = machine.find<QWidget>(QStringLiteral("team-member-expiry:owner-1/p-1"));
    ASSERT_TRUE(end);
    saveGallery(
        *machine.view, QStringLiteral("team_member_granted_with_end"), QStringLiteral("teams"));
    // The first button under the expiry row is the one that opens the picker. This relies on the
    // order of the widgets, so a button placed before it would break the test.
    end->findChildren<QAbstractButton *>().front()->click();
    machine.settle();
    EXPECT_FALSE(machine.controller().isAccessStale()); // the refresh confirmed it
    for (QAbstractButton *button :
        machine.find<QWidget>(QStringLiteral("team-member-expiry:owner-1/p-1"))
            ->findChildren<QAbstractButton *>()) {
        // The row is searched again after the refresh, and the button is chosen by its text.
        // isVisibleTo asks whether it would show if the view did, so the check does not depend on
        // the view being on screen.
        if (button->text() == u"Odstrani datum" && button->isVisibleTo(machine.view)) {
            button->click();
        }
    }
    machine.settle();
    const auto calls = machine.service.callsOf(QStringLiteral("setProjectAccessUntil"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0)->arguments.front(), QStringLiteral("2026-03-14T22:59:59.999999Z"));
    // A missing end date is recorded as the word none, which tells a removed date from a changed
    // one.
    EXPECT_EQ(calls.at(1)->arguments.front(), QStringLiteral("none"));
}

// Compares two rows that differ in why they cannot or can be ticked: access that comes from
// ownership is fixed, while a grant that has run out can be given again.
TEST_F(TeamAdminTest, TheMemberPageShowsOwnedAndEndedAccess)
{
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    // This project belongs to user-2, so its widgets are named user-2/p-3 while those of the other
    // projects start with owner-1.
    admin.projects.append(teamProject(u"p-3"_qs, u"Garaža"_qs, u"user-2"_qs));
    // The end lies before the fixture's present. 10:00 UTC on 1 March is 11:00 local time, the
    // hour expected in the text below.
    admin.grants = { { u"user-2"_qs, kOwner, u"p-1"_qs, teamTime("2026-03-01T10:00:00Z") } };
    TeamDialogMachine machine;
    machine.openAdmin(admin);
    ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-2")));
    auto *owned = machine.find<QCheckBox>(QStringLiteral("team-member-project:user-2/p-3"));
    ASSERT_TRUE(owned);
    EXPECT_TRUE(owned->isChecked());
    EXPECT_FALSE(owned->isEnabled());
    EXPECT_FALSE(machine.find<QWidget>(QStringLiteral("team-member-expiry:user-2/p-3")));
    EXPECT_TRUE(machine.shows(QStringLiteral("Lastnik projekta · lastni dostop")));
    auto *ended = machine.find<QCheckBox>(QStringLiteral("team-member-project:owner-1/p-1"));
    // A grant past its end counts as no access: the box is clear but usable, and the row for an
    // end date is gone.
    EXPECT_FALSE(ended->isChecked());
    EXPECT_TRUE(ended->isEnabled());
    EXPECT_TRUE(machine.shows(QStringLiteral("Dostop je potekel 1. 3. 2026 11:00")));
    EXPECT_FALSE(machine.find<QWidget>(QStringLiteral("team-member-expiry:owner-1/p-1")));
    saveGallery(
        *machine.view, QStringLiteral("team_member_owned_and_expired"), QStringLiteral("teams"));
    machine.service.always(QStringLiteral("setProjectAccess"));
    // Ticking the ended row grants at once, with no question in between, so the first argument is
    // true.
    ended->click();
    machine.settle();
    const auto grants = machine.service.callsOf(QStringLiteral("setProjectAccess"));
    ASSERT_EQ(grants.size(), 1);
    EXPECT_EQ(grants.front()->arguments.front(), QStringLiteral("true"));
}

// Separates two failures that both leave the table stale: the change itself could not be
// confirmed, or it was saved and the refresh failed. The user gets a different text for each,
// since in the second case the change is known to be stored.
TEST_F(TeamAdminTest, AFailedAccessChangeKeepsTheLockWithItsOwnText)
{
    struct Case
    {
        bool changeFails;
        QString text;
    };
    for (const Case &item :
        { Case{ true,
              u"Spremembe dostopa ni mogoče potrditi. Klikni »Osveži«, da preveriš trenutno "
              u"stanje, preden poskusiš znova."_qs },
            Case{ false,
                u"Sprememba dostopa je shranjena, osvežitev tabele pa ni uspela. Pred naslednjo "
                u"spremembo klikni »Osveži«."_qs } }) {
        SCOPED_TRACE(item.text.toStdString());
        TeamDialogMachine machine;
        machine.openAdmin();
        ASSERT_TRUE(machine.click(QStringLiteral("team-access-matrix")));
        // Takes away the standing loadAdmin answer, which would otherwise confirm the table and
        // lift the lock. Just the second case then scripts a refresh, one that fails.
        machine.service.stopAnswering(QStringLiteral("loadAdmin"));
        if (item.changeFails) {
            machine.service.failAlways(
                QStringLiteral("setProjectAccess"), ViewerTeamFailure::unavailable);
        } else {
            machine.service.always(QStringLiteral("setProjectAccess"));
            machine.service.failAlways(QStringLiteral("loadAdmin"), ViewerTeamFailure::unavailable);
        }
        machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-2"))->click();
        machine.settle();
        EXPECT_TRUE(machine.shows(item.text));
        EXPECT_TRUE(machine.controller().frame().noticeIsError);
        EXPECT_TRUE(machine.controller().isAccessStale());
        EXPECT_FALSE(
            machine.find<QCheckBox>(QStringLiteral("team-access:user-2:owner-1/p-1"))->isEnabled());
        // Calls the controller directly, past the disabled box, to show that the lock is kept
        // there as well. The count stays at the one call made by the click.
        machine.controller().setMatrixAccess(teamMember(u"user-2"_qs, u"ana@example.com"_qs),
            teamProject(u"p-2"_qs, u"Blok Center"_qs), true);
        EXPECT_EQ(machine.service.callsOf(QStringLiteral("setProjectAccess")).size(), 1);
    }
}

// Checks the part of the revocation question that lists what access the member keeps by other
// ways. That part is built from the review answer, while the sentences before and after it stay
// the same.
TEST_F(TeamAdminTest, TheRevocationQuestionTellsWhatAccessRemains)
{
    const ViewerTeamProjectRef project = teamProject(u"p-1"_qs, u"Hiša Novak"_qs);
    struct Case
    {
        const char *name;
        // Holds the project, whether the member has access of their own, the other teams with
        // their end dates, and whether there may be further ways that cannot be shown. The last
        // flag adds its own line even when a team is listed.
        ViewerTeamProjectAccessReview entry;
        QString lines;
    };
    // The end of the second case falls in summer time, so 10:00 UTC reads as 12:00. With nothing
    // left, the lines give way to a general sentence that the withdrawal covers this team alone.
    const QList<Case> cases{
        { "own access", { project, true, {}, false }, u"Hiša Novak: ostane lastni dostop."_qs },
        { "another team with an end, maybe more",
            { project, false, { { u"Sosedje"_qs, teamTime("2026-04-01T10:00:00Z") } }, true },
            u"Hiša Novak: ostane ekipa Sosedje do 1. 4. 2026 12:00.\nHiša Novak: drugih poti "
            u"dostopa s tem računom ni mogoče v celoti prikazati."_qs },
        { "nothing left", { project, false, {}, false },
            u"Preklic velja samo za to ekipo. Lastništvo ali dovoljenje druge ekipe se s tem ne "
            u"spremeni."_qs },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        TeamDialogMachine machine;
        machine.openAdmin();
        ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-2")));
        machine.service.always(QStringLiteral("reviewMemberAccess"),
            ViewerTeamAccessReview{ kTeam, u"user-2"_qs, { item.entry } });
        machine.find<QCheckBox>(QStringLiteral("team-member-project:owner-1/p-1"))->click();
        machine.settle();
        // The whole text is compared, including the blank lines between its three parts, so a lost
        // or doubled separator fails here too.
        EXPECT_EQ(machine.controller().frame().confirmation,
            u"Prekličem ogled projekta »Hiša Novak« prek te ekipe za ana@example.com?\n\n"_qs
                + item.lines + u"\n\nŽe izvoženih datotek ni mogoče odvzeti."_qs);
    }
}

TEST_F(TeamAdminTest, TheAdministrationPagesFollowTheRoleModelAndFilters)
{
    // The snapshot gets one extra row for each rule below: a second administrator, an invitation
    // past its expiry, and a project owned by user-3. The same snapshot serves both blocks, the
    // second time with another role for the signed-in user.
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    admin.members.append(teamMember(u"user-4"_qs, u"cilka@example.com"_qs, ViewerTeamRole::admin));
    ViewerTeamInvitation lapsed = teamInvitation(u"inv-2"_qs, u"dan@example.com"_qs);
    lapsed.expiresAt = teamTime("2026-03-01T10:00:00Z");
    admin.invitations.append(lapsed);
    admin.projects.append(teamProject(u"p-3"_qs, u"Garaža"_qs, u"user-3"_qs));
    {
        TeamDialogMachine machine;
        machine.openAdmin(admin);
        // A pending invitation whose expiry passed is expired, not pending.
        EXPECT_TRUE(machine.shows(QStringLiteral("Čakajoča povabila: 1")));
        // The filter is written straight into the controller's state, so touch() has to follow
        // before the page's texts are read.
        machine.controller().filters().invitationFilter = u"expired"_qs;
        machine.controller().touch();
        // One of two invitations passes the filter, and it is the lapsed one: it offers renewal
        // although its expiry was the one thing changed on it.
        EXPECT_TRUE(machine.shows(QStringLiteral("Prikazana povabila: 1 / 2")));
        EXPECT_TRUE(machine.find(QStringLiteral("team-invitation-renew:inv-2")));
        // A revoked member's own project counts for him, never as a viewer.
        EXPECT_TRUE(machine.shows(QStringLiteral("Projekti za ogled: 1 / 3")));
        machine.controller().filters().projectsExpanded = true;
        machine.controller().touch();
        EXPECT_TRUE(machine.shows(QStringLiteral("Člani z ogledom: 0")));
        saveGallery(*machine.view, QStringLiteral("team_admin_filtered_projects_open"),
            QStringLiteral("teams"));
        // The owner re-roles and removes an administrator; nobody removes himself.
        ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-4")));
        // The button names the role the member would get, not the present one: user-4 is an
        // administrator, so it offers to make him a member.
        EXPECT_EQ(machine.find(QStringLiteral("team-member-role"))->text(),
            QStringLiteral("Spremeni v člana"));
        EXPECT_TRUE(machine.find(QStringLiteral("team-member-remove")));
        saveGallery(*machine.view, QStringLiteral("team_member_role"), QStringLiteral("teams"));
        // Member pages are opened from the administration page, so the test has to return there
        // before it can open the next one.
        machine.controller().go(Page::admin);
        machine.settle();
        ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:owner-1")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-member-role")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-member-remove")));
        EXPECT_TRUE(machine.shows(QStringLiteral("Lastnik projekta · lastni dostop")));
    }
    {
        // Now the signed-in user is an administrator and not the owner. He may neither re-role nor
        // remove the other administrator, but he may still remove an ordinary member.
        admin.team.role = ViewerTeamRole::admin;
        TeamDialogMachine machine;
        machine.openAdmin(admin);
        ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-4")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-member-role")));
        EXPECT_FALSE(machine.find(QStringLiteral("team-member-remove")));
        machine.controller().go(Page::admin);
        machine.settle();
        ASSERT_TRUE(machine.click(QStringLiteral("team-member-open:user-2")));
        EXPECT_TRUE(machine.find(QStringLiteral("team-member-remove")));
    }
}

TEST_F(TeamAdminTest, ARemembredFailedSendShowsUnderUnsentUntilANewerVersion)
{
    // Runs through three loads of the same invitation. The server calls it sent, a send from this
    // dialog then fails, and the remembered failure must outweigh the server's status until the
    // invitation's version changes.
    ViewerTeamAdminSnapshot admin = teamSnapshot();
    admin.invitations.front().emailStatus = ViewerTeamEmailStatus::sent;
    TeamDialogMachine machine;
    machine.openAdmin(admin);
    machine.controller().filters().unsentOnly = true;
    machine.controller().touch();
    EXPECT_TRUE(machine.shows(QStringLiteral("Prikazana povabila: 0 / 1")));
    ViewerTeamInvitation sent = admin.invitations.front();
    sent.emailStatus = ViewerTeamEmailStatus::notSent;
    // A copy with a failed status is loaded first, so that the card offers sending again.
    ViewerTeamAdminSnapshot resendable = admin;
    resendable.invitations.front().emailStatus = ViewerTeamEmailStatus::failed;
    machine.service.always(QStringLiteral("loadAdmin"), resendable);
    machine.controller().openTeam(admin.team);
    machine.settle();
    machine.service.failAlways(
        QStringLiteral("sendInvitationEmail"), ViewerTeamFailure::sendFailed);
    // From now on the server reports sent once more. If the invitation still counts as unsent
    // after the next load, that can come only from the failure remembered in the dialog.
    machine.service.always(QStringLiteral("loadAdmin"), admin);
    ASSERT_TRUE(machine.click(QStringLiteral("team-invitation-send:inv-1")));
    machine.controller().openTeam(admin.team);
    machine.settle();
    EXPECT_TRUE(machine.shows(QStringLiteral("Prikazana povabila: 1 / 1")));
    // A higher version means the invitation has changed since the failed send, so the old result
    // no longer applies and the count falls from 1 / 1 to 0 / 1.
    ViewerTeamAdminSnapshot newer = admin;
    newer.invitations.front().version = 2;
    machine.service.always(QStringLiteral("loadAdmin"), newer);
    machine.controller().openTeam(admin.team);
    machine.settle();
    EXPECT_TRUE(machine.shows(QStringLiteral("Prikazana povabila: 0 / 1")));
}

// The access table.

TEST(TeamMatrixMetrics, FollowTheTextScaleTheWindowAndTheWidth)
{
    // At scale 1 the table height is the header, the rows and 16 more: 100 + 3 × 128 + 16 = 500,
    // and for one row 244. Ten rows would need 1396, so the window limits the height, to 660 for a
    // window of 900 and 180 for one of 300.
    struct Case
    {
        double scale;
        int width;
        int window;
        int rows;
        int row, header, member, project, table;
    };
    for (const Case &item : { Case{ 1.5, 900, 900, 3, 180, 138, 230, 178, 0 },
             Case{ 1, 900, 900, 3, 128, 100, 230, 178, 500 },
             Case{ 1, 900, 900, 10, 128, 100, 230, 178, 660 },
             Case{ 1, 599, 900, 1, 128, 100, 142, 152, 244 },
             Case{ 1, 600, 300, 10, 128, 100, 230, 178, 180 } }) {
        // Gives each case a distinct number in a failure message, for example 2403 for the first
        // and 1600 for the one 599 wide.
        SCOPED_TRACE(item.scale * 1000 + item.width + item.rows);
        const ViewerTeamMatrixMetrics metrics =
            ViewerTeamMatrixMetrics::of(item.scale, item.width, item.window, item.rows);
        EXPECT_EQ(metrics.rowHeight, item.row);
        EXPECT_EQ(metrics.headerHeight, item.header);
        EXPECT_EQ(metrics.memberWidth, item.member);
        EXPECT_EQ(metrics.projectWidth, item.project);
        // The limit is exclusive: a width of 599 is compact and 600 is not, which is why both are
        // among the cases.
        EXPECT_EQ(metrics.compact, item.width < 600);
        // Table height is compared at scale 1 alone, so the 0 in the first case is not an expected
        // height.
        if (item.scale == 1) {
            EXPECT_EQ(metrics.tableHeight, item.table);
        }
    }
}

// The page index counts from zero while the text counts from one, so index 1 of 23 rows reads 11
// to 20. The last page ends at the number of rows.
TEST(TeamMatrixPaging, PagesOfTenWithAnEnDashAndNoPagerForTen)
{
    EXPECT_EQ(ViewerTeamMatrixPage::of(23, 0).text, QStringLiteral("1–10 od 23"));
    EXPECT_EQ(ViewerTeamMatrixPage::of(23, 1).text, QStringLiteral("11–20 od 23"));
    EXPECT_EQ(ViewerTeamMatrixPage::of(23, 2).text, QStringLiteral("21–23 od 23"));
    // An index past the end is brought back to the last page: 23 rows fill three pages, so 7
    // becomes 2.
    EXPECT_EQ(ViewerTeamMatrixPage::of(23, 7).index, 2);
    EXPECT_TRUE(ViewerTeamMatrixPage::of(23, 0).hasPager);
    EXPECT_FALSE(ViewerTeamMatrixPage::of(10, 0).hasPager);
}

// Builds the access table from a snapshot that a test may alter before calling build() again. The
// callbacks do nothing, so a click on a box reaches no service.
struct MatrixMachine
{
    explicit MatrixMachine(int members, int width = 1100)
    {
        snapshot.team = { kTeam, u"Tajhmajster"_qs, ViewerTeamRole::owner };
        for (int i = 0; i < members; ++i) {
            // Members are numbered from 1 and projects from 0, so the first cell is user-01 with
            // p-0.
            snapshot.members.append(activeMember(i + 1));
        }
        for (int i = 0; i < 6; ++i) {
            snapshot.projects.append(
                teamProject(QStringLiteral("p-%1").arg(i), QStringLiteral("Projekt %1").arg(i)));
        }
        build(width);
    }
    void build(int width)
    {
        // The new table is constructed before the assignment destroys the old one. Both use the
        // same state object, so the page and searches in it carry over.
        matrix = std::make_unique<ViewerTeamAccessMatrix>(
            ViewerTeamAccessMatrixOptions{ .snapshot = snapshot,
                .editable = true,
                .onAccessChanged = [](const auto &, const auto &, bool) {},
                .onOpenMember = [](const auto &, const auto &) {},
                .now = teamNow(),
                .windowHeight = 900,
                .textScale = 1.0 },
            state, width);
        matrix->resize(width, 900);
        matrix->show();
        settle();
    }
    void settle()
    {
        // processEvents leaves deferred deletions alone when called like this, so they are sent
        // explicitly. Several rounds are run because handling one event may post another.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString pager() const
    {
        auto *label = matrix->findChild<QLabel *>(QStringLiteral("team-matrix-pager"));
        // An empty text means that there is no pager at all, which is what a table of ten members
        // relies on.
        return label ? label->text() : QString();
    }

    LocalZone zone{ "Europe/Ljubljana" };
    ViewerTeamAdminSnapshot snapshot;
    ViewerTeamMatrixState state;
    // Declared last so that the table is destroyed before the state and snapshot it was built
    // from.
    std::unique_ptr<ViewerTeamAccessMatrix> matrix;
};

// Follows one table from its last page through both searches, then moves the two scroll areas. The
// buttons are fetched anew for each click because settling may have replaced them.
TEST(TeamAccessMatrix, PagesSearchesAndScrollsItsRowsTogether)
{
    MatrixMachine machine(23);
    EXPECT_EQ(machine.pager(), QStringLiteral("1–10 od 23"));
    machine.matrix->findChild<QAbstractButton *>(QStringLiteral("team-matrix-next"))->click();
    machine.settle();
    machine.matrix->findChild<QAbstractButton *>(QStringLiteral("team-matrix-next"))->click();
    machine.settle();
    EXPECT_EQ(machine.pager(), QStringLiteral("21–23 od 23"));
    auto *projects =
        machine.matrix->findChild<QLineEdit *>(QStringLiteral("team-matrix-project-search"));
    QTest::keyClicks(projects, QStringLiteral("projekt"));
    machine.settle();
    // Searching projects changes the columns, so the member page stays where it was.
    EXPECT_EQ(machine.state.pageIndex, 2);
    auto *members =
        machine.matrix->findChild<QLineEdit *>(QStringLiteral("team-matrix-member-search"));
    // The letter m occurs in all 23 addresses, so the list does not get shorter. The return to the
    // first page is therefore caused by the search itself.
    QTest::keyClicks(members, QStringLiteral("m"));
    machine.settle();
    EXPECT_EQ(machine.state.pageIndex, 0);
    EXPECT_EQ(machine.pager(), QStringLiteral("1–10 od 23"));
    saveGallery(*machine.matrix, QStringLiteral("team_matrix_wide"), QStringLiteral("teams"));

    QScrollArea *column = machine.matrix->memberColumn();
    QScrollArea *rows = machine.matrix->rows();
    ASSERT_TRUE(column && rows);
    column->verticalScrollBar()->setValue(300);
    // A scroll bar limits a value to its range, so this first shows that the column can really
    // move to 300. The two areas must then follow each other in both directions.
    EXPECT_EQ(column->verticalScrollBar()->value(), 300);
    EXPECT_EQ(rows->verticalScrollBar()->value(), 300);
    rows->verticalScrollBar()->setValue(120);
    EXPECT_EQ(column->verticalScrollBar()->value(), 120);

    MatrixMachine ten(10);
    EXPECT_EQ(ten.pager(), QString());
    MatrixMachine narrow(3, 599);
    EXPECT_TRUE(narrow.matrix->metrics().compact);
    saveGallery(*narrow.matrix, QStringLiteral("team_matrix_compact"), QStringLiteral("teams"));
}

TEST(TeamAccessMatrix, OwnersAndRevokedMembersCannotBeTicked)
{
    MatrixMachine machine(1);
    // The snapshot is changed after the constructor has already built a table, so build() has to
    // run again before the boxes are read.
    machine.snapshot.members.append(
        teamMember(kOwner, u"lastnik@example.com"_qs, ViewerTeamRole::owner));
    machine.snapshot.members.append(
        teamMember(u"user-9"_qs, u"zoran@example.com"_qs, ViewerTeamRole::member, false));
    // One grant ended before the fixture's present and one is still running. They share a member,
    // so just the end date can explain the different boxes.
    machine.snapshot.grants = { { u"user-01"_qs, kOwner, u"p-1"_qs,
                                    teamTime("2026-03-01T10:00:00Z") },
        { u"user-01"_qs, kOwner, u"p-2"_qs, teamTime("2026-04-14T10:00:00Z") } };
    machine.build(1100);
    auto box = [&](const QString &key) {
        return machine.matrix->findChild<QCheckBox *>(QStringLiteral("team-access:") + key);
    };
    // The owner's box is ticked without any grant in the list, and it is locked because ownership
    // cannot be withdrawn here.
    EXPECT_TRUE(box(u"owner-1:owner-1/p-0"_qs)->isChecked());
    EXPECT_FALSE(box(u"owner-1:owner-1/p-0"_qs)->isEnabled());
    EXPECT_FALSE(box(u"user-9:owner-1/p-0"_qs)->isEnabled());
    EXPECT_FALSE(box(u"user-01:owner-1/p-1"_qs)->isChecked());
    EXPECT_TRUE(box(u"user-01:owner-1/p-2"_qs)->isChecked());
    EXPECT_EQ(box(u"user-01:owner-1/p-2"_qs)->accessibleName(),
        QStringLiteral("m01@example.com, Projekt 2, Ogled prek te ekipe: dovoljen"));
    QStringList texts;
    for (QLabel *label : machine.matrix->findChildren<QLabel *>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Preklican član")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Dostop je potekel")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Do 14. 4. 2026")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Lastnik")));
}

// The access history.

TEST(TeamAuditCsv, WritesTheExactBytes)
{
    // The zone is set although the file keeps UTC: 08:05 stays 08:05 with its Z, and does not
    // become 09:05.
    LocalZone zone{ "Europe/Ljubljana" };
    // Covers the awkward values: texts starting with an equals sign, with spaces before a minus
    // and with a tab, which get an apostrophe so a spreadsheet does not take them for formulas; a
    // quote to be doubled; a missing value; an unknown action; and times with three and six
    // decimals.
    const QList<ViewerTeamAuditEntry> entries{
        { u"project_access_granted"_qs, teamTime("2026-03-14T08:05:06.789Z"), u"=SUM(A1)"_qs,
            u"  -5"_qs, u"\tTab"_qs },
        { u"mystery"_qs, teamTime("2026-03-14T08:05:06.789012Z"), u"a\"b@example.com"_qs,
            std::nullopt, u"Hiša"_qs },
    };
    // The literals are broken after some bytes because a hex escape takes in each hex digit that
    // follows, so a letter a directly behind \x8C or \xA1 would become part of it.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF")
        + "\"\xC4\x8C"
          "as\";\"Dejanje\";\"Uredil\";\"\xC4\x8C"
          "lan / prejemnik\";\"Projekt\"\r\n"
        + "\"2026-03-14T08:05:06.789Z\";\"Ogled projekta je dovoljen\";\"'=SUM(A1)\";\"'  -5\";"
          "\"'\tTab\"\r\n"
        + "\"2026-03-14T08:05:06.789012Z\";\"Dostopi ekipe so posodobljeni\";"
          "\"a\"\"b@example.com\";\"\";\"Hi\xC5\xA1"
          "a\"\r\n";
    EXPECT_EQ(viewerTeamAuditCsv(entries).toUtf8(), expected);
    EXPECT_EQ(viewerTeamAuditAction(u"invitation_reminder_sent"_qs),
        QStringLiteral("Opomnik je poslan po e-pošti"));
}

// Holds all that the history view and its export need. Changing the state through its callback
// rebuilds the view, while the entries, filters and export result stay outside it.
struct HistoryMachine
{
    HistoryMachine()
    {
        // The callbacks capture this, so the object must stay where it was constructed and not be
        // copied or moved.
        state->changed = [this] { rebuild(); };
        options.entries = { { u"team_created"_qs, teamTime("2026-03-13T23:30:00Z"),
                                u"lastnik@example.com"_qs, std::nullopt, std::nullopt },
            { u"project_attached"_qs, teamTime("2026-03-14T10:00:00Z"), u"lastnik@example.com"_qs,
                std::nullopt, u"Hiša Novak"_qs },
            { u"invited"_qs, teamTime("2026-03-15T10:00:00Z"), u"ana@example.com"_qs,
                u"cene@example.com"_qs, std::nullopt } };
        // The flag is read at each call and not stored, so a test can withdraw the permission
        // later without building new options.
        options.canExport = [this] { return exportAllowed; };
        options.fileDialog = &files;
        options.picker = &picker;
        options.now = [] { return teamNow(); };
        rebuild();
    }
    void rebuild()
    {
        view = std::make_unique<ViewerTeamHistoryView>(options, state);
        view->resize(760, 900);
    }
    QString shown() const
    {
        QStringList texts;
        for (QLabel *label : view->findChildren<QLabel *>()) {
            texts.append(label->text());
        }
        return texts.join(u'\n');
    }
    // Runs the export without a parent widget and without the view, so the result is read from the
    // state.
    void exportNow() { ViewerTeamHistoryView::exportShown(options, state, nullptr); }

    LocalZone zone{ "Europe/Ljubljana" };
    std::shared_ptr<ViewerTeamHistoryState> state = std::make_shared<ViewerTeamHistoryState>();
    ViewerTeamHistoryViewOptions options;
    ScriptedFileDialog files;
    TeamDatePicker picker;
    bool exportAllowed = true;
    // Declared last and so destroyed first, while the file dialog and the picker that the options
    // point to still exist.
    std::unique_ptr<ViewerTeamHistoryView> view;
};

TEST(TeamHistory, TheSameFirstAndLastDayShowsThatWholeLocalDay)
{
    HistoryMachine machine;
    // Both ends are inclusive local days. The entry of 23:30 UTC on the 13th belongs to the 14th
    // and the one from the 15th stays out, which leaves two of three.
    machine.state->from = QDate(2026, 3, 14);
    machine.state->until = QDate(2026, 3, 14);
    const QList<ViewerTeamAuditEntry> visible =
        viewerTeamVisibleHistory(machine.options.entries, *machine.state);
    ASSERT_EQ(visible.size(), 2);
    EXPECT_EQ(visible.front().action, u"team_created"_qs); // 00:30 local time on the 14th
    // The filter ignores surrounding spaces and letter case, also for Š. Just the entry with the
    // project »Hiša Novak« matches; an entry without a project does not.
    machine.state->projectFilter = u" HIŠA "_qs;
    EXPECT_EQ(viewerTeamVisibleHistory(machine.options.entries, *machine.state).size(), 1);
}

TEST(TeamHistory, ExportsWhereTheUserSaidAndNeverOverAFileUnasked)
{
    QTemporaryDir folder;
    // An upper-case ending already counts as the CSV ending, so this path is used as it is, while
    // the bare name below gets .csv added.
    const QString upper = folder.filePath(u"Porocilo.CSV"_qs);
    const QString bare = folder.filePath(u"porocilo"_qs);
    HistoryMachine machine;

    machine.files.answers = { upper };
    machine.exportNow();
    EXPECT_EQ(machine.state->exportMessage, QStringLiteral("Prikazani zapisi so izvoženi."));
    EXPECT_TRUE(QFile::exists(upper));
    ASSERT_EQ(machine.files.requests.size(), 1u);
    EXPECT_EQ(machine.files.requests.front(),
        (FileSaveRequest{ u"Izvozi"_qs, { { u"CSV"_qs, { u"csv"_qs } } },
            u"Korvane-zgodovina-dostopov.csv"_qs }));

    machine.files.answers = { bare };
    machine.exportNow();
    EXPECT_TRUE(QFile::exists(bare + u".csv"_qs));

    // "porocilo.csv" is there now: the dialog confirmed "porocilo", so it asks again on the
    // whole path, and a cancel leaves the file and says nothing.
    writeFileAtomically(bare + u".csv"_qs, "old");
    // Two answers for one export: the name without its ending, then a cancel when the second
    // question comes.
    machine.files.answers = { bare, std::nullopt };
    machine.exportNow();
    // One request for each of the first two exports and two for this one make four. The second
    // question proposes the full path, ending included.
    ASSERT_EQ(machine.files.requests.size(), 4u);
    EXPECT_EQ(machine.files.requests.back().suggestedName, bare + u".csv"_qs);
    QFile kept(bare + u".csv"_qs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // The cancel also clears the success message of the export before it, so nothing suggests that
    // a file was written.
    EXPECT_FALSE(machine.state->exportMessage);
    EXPECT_FALSE(machine.state->exporting);

    // A write that fails says so and leaves nothing behind.
    machine.files.answers = { folder.filePath(u"manjka/porocilo.csv"_qs) };
    // The folder in this path does not exist. The export must report the failure and not create
    // the folder.
    machine.exportNow();
    EXPECT_EQ(
        machine.state->exportMessage, QStringLiteral("Izvoza ni mogoče shraniti. Poskusi znova."));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"manjka"_qs)));

    machine.exportAllowed = false;
    machine.files.answers = { upper };
    machine.exportNow();
    // The failed export made the fifth request. Without permission no dialog is opened, so the
    // number stays at five although an answer is waiting.
    EXPECT_EQ(machine.files.requests.size(), 5u);
    machine.rebuild();
    saveGallery(
        *machine.view, QStringLiteral("team_history_export_message"), QStringLiteral("teams"));
}

} // namespace korvane::viewer_team_admin_test
