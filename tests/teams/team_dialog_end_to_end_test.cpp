// The team dialog through the real gateway: an owner creates a team and invites a second user
// by e-mail, who accepts in the app-link dialog; the owner grants and withdraws access in the
// access table, sees another team's access in the review, and each change in the history.
#include "../cloud/cloud_await.h"
#include "support/event_waits.h"
#include "team_people_fixture.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace korvane::team_dialog_end_to_end_test {

using namespace korvane::testing;
using Page = ViewerTeamDialogPage;

// Drops each request without calling the callback, so an end date control would get no day; the
// tests below click none of them.
class NoDatePicker : public DatePicker
{
public:
    void pickDate(QWidget *, const DatePickerRequest &, std::function<void(QDate)>) override { }
};

// One person's team dialog over a window of their own.
struct DialogAt
{
    // The callback captures this and the dialog is given raw pointers to picker and to the
    // person's service. A DialogAt must therefore stay where it was built, and the person must
    // outlive it.
    DialogAt(Person &person, std::optional<ViewerTeamProjectRef> focus = std::nullopt,
        std::optional<QString> invitationId = std::nullopt)
    {
        window.resize(1200, 900);
        window.show();
        ViewerTeamDialog dialog;
        dialog.service = person.teams.get();
        dialog.accountId = person.id;
        dialog.focusProject = focus;
        dialog.initialInvitationId = invitationId;
        dialog.datePicker = &picker;
        dialog.onOpenProjects = [this](const QString &team, const std::optional<QString> &project) {
            opened = { team, project };
        };
        // The window is handed over as the parent, so Qt deletes the view with it and the raw
        // pointer needs no delete.
        view = new ViewerTeamDialogView(std::move(dialog), &window);
        view->show();
        idle();
    }

    ViewerTeamDialogController &controller() const { return view->controller(); }
    // Waits until the running action has ended.
    void idle() const
    {
        // A failed ASSERT leaves idle() only; the calling test goes on to its own checks.
        ASSERT_TRUE(runUntil([this] { return !controller().frame().busy; }));
        // An event handled in one round may post another, so a few more rounds let the follow-up
        // redraws land once busy has fallen.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
        }
    }
    // Several widgets may carry the same object name, for example on hidden pages, so the first
    // one visible within the view is taken. Gives null if there is none.
    template <typename Widget = QAbstractButton>
    Widget *find(const QString &key) const
    {
        for (Widget *found : view->findChildren<Widget *>(key)) {
            if (found->isVisibleTo(view)) {
                return found;
            }
        }
        return nullptr;
    }
    // Fails the test on a missing or disabled button and names its key. Since it ends with idle(),
    // a caller can check the outcome straight after the click.
    void click(const QString &key) const
    {
        QAbstractButton *button = find(key);
        ASSERT_TRUE(button && button->isEnabled()) << key.toStdString();
        button->click();
        idle();
    }
    // Looks for a part of one label's text. Text split over two labels, or standing on a button,
    // is not found.
    bool shows(const QString &text) const
    {
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisibleTo(view) && label->text().contains(text)) {
                return true;
            }
        }
        return false;
    }

    NoDatePicker picker;
    QWidget window;
    ViewerTeamDialogView *view = nullptr;
    // Filled by onOpenProjects; a later call replaces the earlier one. It stays empty until the
    // dialog asks to open projects.
    std::optional<std::pair<QString, std::optional<QString>>> opened;
};

// The owner invites `email` to the machine's team with "hisa", without e-mail; gives the id.
QString inviteInDialog(TeamMachine &machine, const QString &email)
{
    // No step below picks a project: "hisa" comes in as the focus project, and the accepting test
    // later expects that project to open.
    DialogAt owner(machine.owner, machine.hisa());
    owner.click(QStringLiteral("team-open:") + machine.team.id);
    EXPECT_EQ(owner.controller().frame().page, Page::admin);
    owner.click(QStringLiteral("team-invite"));
    owner.find<QPlainTextEdit>(QStringLiteral("team-recipient"))->setPlainText(email);
    owner.click(QStringLiteral("team-invite-send-email"));
    owner.click(QStringLiteral("team-invite-review"));
    EXPECT_EQ(owner.controller().frame().page, Page::inviteReview);
    owner.click(QStringLiteral("team-invite-send"));
    // The message reads "1 of 1 recipients processed". It counts recipients handled, not
    // invitations issued, which is why the outcome is checked separately.
    EXPECT_TRUE(owner.shows(QStringLiteral("1 od 1 prejemnikov obdelanih")));
    const QList<ViewerTeamInvitationOutcome> &outcomes = owner.controller().form().outcomes;
    // ASSERT macros need a function returning void, so the failure is added by hand. The empty id
    // then stops the caller at its own ASSERT.
    if (outcomes.size() != 1 || !outcomes.front().invitation) {
        ADD_FAILURE() << "no invitation was issued";
        return {};
    }
    // outcomes refers into the controller of the local dialog, so the id is copied out before that
    // dialog goes away.
    return outcomes.front().invitation->id;
}

TEST(TeamDialogEndToEnd, AnInvitedUserAcceptsInTheAppLinkDialog)
{
    TeamMachine machine;
    std::unique_ptr<Person> member = machine.person(QStringLiteral("clan@example.com"));
    const QString invitationId = inviteInDialog(machine, member->email);
    ASSERT_FALSE(invitationId.isEmpty());

    // The owner's dialog is already gone here. The member's dialog gets only the invitation id, as
    // an app link would give it, and no focus project.
    DialogAt link(*member, std::nullopt, invitationId);
    ASSERT_TRUE(link.find(QStringLiteral("team-target-invitation-accept")));
    EXPECT_TRUE(link.shows(QStringLiteral("Ekipa Sever")));
    link.click(QStringLiteral("team-target-invitation-accept"));
    EXPECT_TRUE(link.controller().frame().targetAccepted);
    EXPECT_TRUE(link.shows(QStringLiteral("Povabilo je sprejeto. Članstvo v ekipi je potrjeno.")));
    // The invitation covers a single project, so the button offers to open one project, and the
    // click below must pass on that project's id.
    ASSERT_EQ(link.find(QStringLiteral("team-accepted-projects"))->text(),
        QStringLiteral("Odpri projekt"));
    link.click(QStringLiteral("team-accepted-projects"));
    ASSERT_TRUE(link.opened);
    EXPECT_EQ(link.opened->first, machine.team.id);
    EXPECT_EQ(link.opened->second, kHisa);
    // Opening the project also ends the dialog with true; a result that was never set would not
    // compare equal.
    EXPECT_EQ(link.view->result(), std::optional(true));
}

TEST(TeamDialogEndToEnd, TheAccessTableGrantsAndWithdrawsAndTheHistoryShowsIt)
{
    TeamMachine machine;
    std::unique_ptr<Person> member = machine.person(QStringLiteral("clan@example.com"));
    machine.join(*member, member->email);
    // A second team of the owner shares "hisa" with the same member.
    const ViewerTeam south = await(machine.owner.teams->createTeam(QStringLiteral("Ekipa Jug")));
    // The inner await gives the owner's invitation, whose id the member then accepts. With this
    // second grant, withdrawing "hisa" in Ekipa Sever still leaves the member access through Ekipa
    // Jug.
    await(member->teams->accept(
        await(machine.owner.teams->invite(member->email, { machine.hisa() }, south.id)).id));

    DialogAt owner(machine.owner);
    owner.click(QStringLiteral("team-open:") + machine.team.id);
    owner.click(QStringLiteral("team-access-matrix"));
    ASSERT_EQ(owner.controller().frame().page, Page::matrix);
    // The key has the form team-access:member:owner/project. The test keeps the key and looks the
    // box up anew each time, so it holds no pointer into a table that may be rebuilt after a
    // change.
    const QString cell = QStringLiteral("team-access:") + member->id + u':' + machine.owner.id
        + QStringLiteral("/hisa");
    ASSERT_TRUE(owner.find<QCheckBox>(cell));
    ASSERT_TRUE(owner.find<QCheckBox>(cell)->isChecked());

    owner.find<QCheckBox>(cell)->click();
    owner.idle();
    // Withdrawing only asks at first; nothing is confirmed until the button below is clicked. The
    // question must name the team through which access remains.
    ASSERT_TRUE(owner.controller().frame().confirmation);
    EXPECT_TRUE(owner.controller().frame().confirmation->contains(
        QStringLiteral("Hiša: ostane ekipa Ekipa Jug.")))
        << owner.controller().frame().confirmation->toStdString();
    owner.click(QStringLiteral("team-confirmation-confirm"));
    EXPECT_TRUE(owner.shows(QStringLiteral("Dostop do projekta prek te ekipe je preklican.")));
    // The success message alone does not show that the table follows the change, so the stale flag
    // and the box itself are checked too.
    EXPECT_FALSE(owner.controller().isAccessStale());
    EXPECT_FALSE(owner.find<QCheckBox>(cell)->isChecked());

    // Granting needs no confirmation, so the message is expected right after the click.
    owner.find<QCheckBox>(cell)->click();
    owner.idle();
    EXPECT_TRUE(owner.shows(QStringLiteral("Ogled projekta prek te ekipe je dovoljen.")));
    EXPECT_FALSE(owner.controller().isAccessStale());
    EXPECT_TRUE(owner.find<QCheckBox>(cell)->isChecked());

    // The history is opened from the administration page, so the test leaves the table first.
    owner.click(QStringLiteral("team-dialog-back"));
    owner.click(QStringLiteral("team-history"));
    ASSERT_EQ(owner.controller().frame().page, Page::history);
    // One entry for the withdrawal, one for the renewed grant, and one for the acceptance that
    // join() caused before the dialog opened. Their order is not checked.
    EXPECT_TRUE(owner.shows(QStringLiteral("Dostop do projekta je preklican")));
    EXPECT_TRUE(owner.shows(QStringLiteral("Ogled projekta je dovoljen")));
    EXPECT_TRUE(owner.shows(QStringLiteral("Povabilo je sprejeto")));
}

} // namespace korvane::team_dialog_end_to_end_test
