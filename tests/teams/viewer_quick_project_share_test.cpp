/*
 * Drives the quick-share control against a scripted team service: a test puts the control in a
 * window, lets it send calls such as loadAdmin, attachProject and setProjectAccess, answers or
 * fails them by name, and checks the selection, message and callbacks that follow. QuickShareTest
 * holds the service, the window and the records the callbacks write, and loaded() brings the
 * control to the point where members can be chosen. A call normally stays open until the test ends
 * it, so a share needs an answer and a settle() for each step. The last test runs the same control
 * inside the team dialog.
 */
#include "fake_team_service.h"
#include "shared_project_records.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "team_dialog_fixture.h"
#include "teams/screens/viewer_quick_project_share.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane::viewer_quick_project_share_test {

using namespace korvane::testing;

// One id plays the service's account, the user in the member list and the project's owner, which
// is why the project reads "owner-1/p-9" in the recorded calls.
const QString kMe = QStringLiteral("owner-1");

// The role here is the one in the team list. The loaded snapshot carries its own role, so a test
// can pair an owner's team with a snapshot that says member.
ViewerTeam managed(const QString &id, const QString &name)
{
    return { id, name, ViewerTeamRole::owner };
}

// The team "t1" with the user, three active members (the second already seeing the project),
// one revoked member; the project is not attached yet.
ViewerTeamAdminSnapshot snapshotOf(ViewerTeamRole role = ViewerTeamRole::owner)
{
    ViewerTeamAdminSnapshot snapshot;
    snapshot.team = { QStringLiteral("t1"), QStringLiteral("Sever"), role };
    // The members differ in what the tests need: u1's name has diacritics for the search, u3 has
    // no display name, and u4 is the revoked one.
    snapshot.members = { memberOf(kMe, QStringLiteral("jaz@x.si"), QStringLiteral("Jaz"), true,
                             ViewerTeamRole::owner),
        memberOf(QStringLiteral("u1"), QStringLiteral("ana@x.si"), QStringLiteral("Ana Čaš")),
        memberOf(QStringLiteral("u2"), QStringLiteral("bor@x.si"), QStringLiteral("Bor")),
        memberOf(QStringLiteral("u3"), QStringLiteral("cene@x.si")),
        memberOf(
            QStringLiteral("u4"), QStringLiteral("dana@x.si"), QStringLiteral("Dana"), false) };
    // This grant is for the same project id that make() puts in the slot, so choosing u2 needs no
    // further setProjectAccess call.
    snapshot.grants = { { QStringLiteral("u2"), kMe, QStringLiteral("p-9"), std::nullopt } };
    return snapshot;
}

// The service is declared before the window, so it is destroyed after it and outlives the control,
// which is the window's child.
struct QuickShareTest : ::testing::Test
{
    // Adding the control to the layout gives it to the window. A test that calls this twice
    // deletes the first control itself, because `share` keeps only the latest.
    ViewerQuickProjectShare *make(QList<ViewerTeam> teams)
    {
        ViewerTeamQuickShareSlot slot;
        slot.service = &service;
        slot.accountId = kMe;
        slot.project = { kMe, QStringLiteral("p-9"), QStringLiteral("Vikendica"), std::nullopt };
        slot.teams = std::move(teams);
        slot.onShared = [this] { ++shared; };
        slot.onBusyChanged = [this](bool busy) { busyCalls.append(busy); };
        share = new ViewerQuickProjectShare(slot);
        place.addWidget(share);
        place.addStretch();
        window.resize(640, 520);
        window.show();
        // A widget gets the keyboard focus only in an active window, and type() depends on
        // setFocus().
        window.activateWindow();
        return share;
    }
    // A single team makes the control send loadAdmin without a choice, so there is already a call
    // to answer here. The snapshot's role decides whether the control accepts it.
    ViewerQuickProjectShare *loaded(ViewerTeamAdminSnapshot snapshot = snapshotOf())
    {
        make({ managed(QStringLiteral("t1"), QStringLiteral("Sever")) });
        EXPECT_TRUE(service.answer(QStringLiteral("loadAdmin"), snapshot));
        QApplication::processEvents();
        return share;
    }
    // Gives null both for a widget that does not exist and for one that is hidden, so
    // EXPECT_FALSE(shown(...)) accepts either. Visibility is judged relative to the window, so a
    // hidden parent in between counts too.
    template <typename Widget = QWidget>
    Widget *shown(const QString &key) const
    {
        QApplication::processEvents(); // widgets added to a shown layout show queued
        auto *found = share->findChild<Widget *>(key);
        return found && found->isVisibleTo(&window) ? found : nullptr;
    }
    // The event goes straight to the search field and is handled before sendEvent() returns, so
    // the result can be checked on the next line.
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(share->searchField(), &event);
    }
    // Replaces the whole text in one step instead of typing letter by letter. With an empty string
    // on an empty field only the focus can change, and that is how the tests ask for the
    // unfiltered suggestions.
    void type(const QString &text)
    {
        share->searchField()->setFocus();
        share->searchField()->setText(text);
        QApplication::processEvents();
    }
    // The button is dereferenced without a check, so call this only once the snapshot is loaded.
    QString confirmText() const
    {
        return share->findChild<QAbstractButton *>(QStringLiteral("team-quick-share-confirm"))
            ->text();
    }

    FakeTeamService service{ kMe };
    QWidget window;
    QVBoxLayout place{ &window };
    ViewerQuickProjectShare *share = nullptr;
    int shared = 0;
    // Keeps the whole sequence, not the last value, so a repeated true or a missing false shows up
    // in the comparison.
    QList<bool> busyCalls;
};

TEST_F(QuickShareTest, OneTeamLoadsAtOnceTwoOfferTheChoiceAndLoadNothing)
{
    make({ managed(QStringLiteral("t1"), QStringLiteral("Sever")) });
    ASSERT_EQ(service.callsOf(QStringLiteral("loadAdmin")).size(), 1);
    EXPECT_EQ(service.callsOf(QStringLiteral("loadAdmin")).front()->arguments,
        QStringList{ QStringLiteral("t1") });
    EXPECT_FALSE(shown(QStringLiteral("team-quick-share-team")));
    EXPECT_TRUE(share->isLoading());
    // The control is deleted here so that only the second one is in the window, and the recorded
    // calls are cleared so that the emptiness check below concerns that one alone.
    delete share;

    service.calls.clear();
    make({ managed(QStringLiteral("t1"), QStringLiteral("Sever")),
        managed(QStringLiteral("t2"), QStringLiteral("Jug")) });
    EXPECT_TRUE(shown(QStringLiteral("team-quick-share-team")));
    EXPECT_TRUE(service.calls.empty());
    EXPECT_FALSE(share->teamId());
    // Choosing a team is what sends the first loadAdmin when there are several.
    share->load(QStringLiteral("t2"));
    EXPECT_EQ(service.callsOf(QStringLiteral("loadAdmin")).size(), 1);
}

TEST_F(QuickShareTest, TheSearchFindsWithoutDiacriticsAndNeverOffersTheUserOrTheRevoked)
{
    loaded();
    ASSERT_TRUE(shown(QStringLiteral("team-quick-share-search")));
    type(QString());
    QStringList offered;
    for (const ViewerTeamMember &member : share->suggestions()) {
        offered.append(member.userId);
    }
    // The order is that of the snapshot. u2 is offered although the project is already shared with
    // them; owner-1 and the revoked u4 are missing.
    EXPECT_EQ(offered.join(u','), QStringLiteral("u1,u2,u3"));
    EXPECT_TRUE(share->suggestionList()->isVisibleTo(&window));
    EXPECT_EQ(share->suggestionList()->width(), 340);
    EXPECT_TRUE(shown(QStringLiteral("team-quick-share-option-u1")));

    // "Čaš" compares as "cas", and no other member's name or address contains it, so one
    // suggestion is left and Return takes it.
    type(QStringLiteral("cas"));
    ASSERT_EQ(share->suggestions().size(), 1);
    EXPECT_EQ(share->suggestions().front().userId, QStringLiteral("u1"));
    press(Qt::Key_Return);
    EXPECT_EQ(share->selected(), QList<QString>{ QStringLiteral("u1") });
    EXPECT_TRUE(share->searchField()->text().isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("team-quick-share-selected-u1")));
    EXPECT_EQ(confirmText(), QStringLiteral("Deli (1)"));

    // The arrows move the highlight; the keypad's Enter chooses as well.
    type(QString());
    // With u1 chosen the list is u2, u3. Down moves from 0 to 1, the second Down stays on the last
    // row, and Up returns to 0; had it wrapped round, Up would have ended on 1.
    press(Qt::Key_Down);
    EXPECT_EQ(share->highlighted(), 1);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(share->highlighted(), 0);
    press(Qt::Key_Down);
    // The keypad sends Key_Enter with a modifier, a different key from the Key_Return that press()
    // was given above. Row 1 is highlighted, so it adds u3.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(share->searchField(), &keypad);
    EXPECT_EQ(share->selected(), (QList<QString>{ QStringLiteral("u1"), QStringLiteral("u3") }));

    share->findChild<QAbstractButton *>(QStringLiteral("team-quick-share-remove-u1"))->click();
    EXPECT_EQ(share->selected(), QList<QString>{ QStringLiteral("u3") });
}

TEST_F(QuickShareTest, SharingWithThreeAttachesOnceAndGrantsOnlyThoseWithoutAccess)
{
    loaded();
    for (const char *id : { "u1", "u2", "u3" }) {
        share->choose(QString::fromLatin1(id));
    }
    // The count is of chosen people, including u2, who already has access.
    EXPECT_EQ(confirmText(), QStringLiteral("Deli (3)"));
    share->findChild<QAbstractButton *>(QStringLiteral("team-quick-share-confirm"))->click();
    EXPECT_EQ(busyCalls, QList<bool>{ true });
    EXPECT_TRUE(share->isSharing());
    // The order of answers follows the run: the project is attached first, then the grants go out.
    // Each settle() lets the control act on one answer before the next is given.
    ASSERT_TRUE(service.answer(QStringLiteral("attachProject")));
    testing::settle();
    ASSERT_TRUE(service.answer(QStringLiteral("setProjectAccess")));
    testing::settle();
    ASSERT_TRUE(service.answer(QStringLiteral("setProjectAccess")));
    testing::settle();
    QStringList grants;
    for (const FakeTeamService::Call *call : service.callsOf(QStringLiteral("setProjectAccess"))) {
        grants.append(call->arguments.join(u' '));
    }
    // Each recorded call reads as the access flag, the project, the team and the member. There is
    // none for u2, whose grant is in the snapshot.
    EXPECT_EQ(grants,
        (QStringList{
            QStringLiteral("true owner-1/p-9 t1 u1"), QStringLiteral("true owner-1/p-9 t1 u3") }));
    EXPECT_EQ(service.callsOf(QStringLiteral("attachProject")).size(), 1);
    // The snapshot is read again before the run ends.
    ASSERT_EQ(service.callsOf(QStringLiteral("loadAdmin")).size(), 2);
    // The run is not over when the last grant succeeds; the control stays busy until the second
    // loadAdmin is answered.
    EXPECT_TRUE(share->isSharing());
    ViewerTeamAdminSnapshot after = snapshotOf();
    after.projects = { { kMe, QStringLiteral("p-9"), QStringLiteral("Vikendica"), std::nullopt } };
    ASSERT_TRUE(service.answer(QStringLiteral("loadAdmin"), after));
    testing::settle();
    EXPECT_FALSE(share->isSharing());
    EXPECT_EQ(busyCalls, (QList<bool>{ true, false }));
    // One notice for the whole run, not one per grant. The message counts all 3 chosen people
    // although only 2 grants were sent.
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(share->message(), QStringLiteral("Projekt je deljen z 3 izbranimi osebami."));
    EXPECT_TRUE(share->selected().isEmpty());
    EXPECT_EQ(share->snapshot(), after);
}

TEST_F(QuickShareTest, AFailureOnTheThirdKeepsItSelectedAndSaysHowManyWereConfirmed)
{
    ViewerTeamAdminSnapshot snapshot = snapshotOf();
    // With the project already in the snapshot, share() goes straight to the grants.
    snapshot.projects = { { kMe, QStringLiteral("p-9"), QStringLiteral("Vikendica"),
        std::nullopt } };
    loaded(snapshot);
    for (const char *id : { "u1", "u2", "u3" }) {
        share->choose(QString::fromLatin1(id));
    }
    share->share();
    EXPECT_TRUE(service.callsOf(QStringLiteral("attachProject")).isEmpty()) << "already attached";
    ASSERT_TRUE(service.answer(QStringLiteral("setProjectAccess")));
    testing::settle();
    // Armed before the grant fails, because the control reads the snapshot again afterwards and
    // settle() would otherwise leave that call waiting.
    service.failAlways(QStringLiteral("loadAdmin"), ViewerTeamFailure::unavailable);
    ASSERT_TRUE(
        service.failWith(QStringLiteral("setProjectAccess"), ViewerTeamFailure::unavailable));
    testing::settle();
    // The 2 are u1, granted just now, and u2, who had access before. Only u3 stays chosen, so
    // sharing again would take up just the failed one.
    EXPECT_EQ(share->message(),
        QStringLiteral("2 dostopov je potrjenih. ")
            + ViewerTeamException(ViewerTeamFailure::unavailable).message());
    EXPECT_EQ(share->selected(), QList<QString>{ QStringLiteral("u3") });
    EXPECT_EQ(busyCalls, (QList<bool>{ true, false }));
    EXPECT_EQ(shared, 1) << "the first grant changed the backend";
    EXPECT_TRUE(share->snapshot()) << "a failed re-read keeps the old snapshot";
}

TEST_F(QuickShareTest, AMemberRoleSnapshotOrAFailedLoadShowsOnlyTheRetry)
{
    loaded(snapshotOf(ViewerTeamRole::member));
    // A snapshot in which the user is a plain member is not kept, although the call itself
    // succeeded; the control offers the retry without a message.
    EXPECT_FALSE(share->snapshot());
    EXPECT_FALSE(shown(QStringLiteral("team-quick-share-search")));
    EXPECT_FALSE(shown(QStringLiteral("team-quick-share-message")));
    ASSERT_TRUE(shown<QAbstractButton>(QStringLiteral("team-quick-share-retry")));

    shown<QAbstractButton>(QStringLiteral("team-quick-share-retry"))->click();
    // That this call can be failed at all proves the retry button sent a new loadAdmin.
    ASSERT_TRUE(service.failWith(QStringLiteral("loadAdmin"), ViewerTeamFailure::permissionDenied));
    testing::settle();
    EXPECT_EQ(share->message(), ViewerTeamException(ViewerTeamFailure::permissionDenied).message());
    EXPECT_TRUE(shown(QStringLiteral("team-quick-share-retry")));
}

TEST_F(QuickShareTest, AnAccountSwitchMidShareHidesItWithoutAWord)
{
    loaded();
    share->choose(QStringLiteral("u1"));
    share->share();
    // The switch comes while attachProject is still open, since the project was not attached in
    // the snapshot.
    service.switchAccount(QStringLiteral("someone-else"));
    EXPECT_FALSE(share->isVisibleTo(&window));
    EXPECT_FALSE(share->isCurrent());
    // The results of these two answers are left unchecked: after the switch no setProjectAccess is
    // expected to exist, as asserted below.
    service.answer(QStringLiteral("attachProject"));
    testing::settle();
    service.answer(QStringLiteral("setProjectAccess"));
    testing::settle();
    // No closing false is reported: once the account has changed, the control calls neither of its
    // callbacks.
    EXPECT_EQ(busyCalls, QList<bool>{ true });
    EXPECT_EQ(shared, 0);
    EXPECT_FALSE(share->message());
    EXPECT_TRUE(service.callsOf(QStringLiteral("setProjectAccess")).isEmpty())
        << "no grant after the switch";

    // Switching back does not bring it back.
    service.switchAccount(kMe);
    EXPECT_FALSE(share->isCurrent());
}

TEST_F(QuickShareTest, NewInputsForAnotherProjectMakeItStale)
{
    loaded();
    ViewerTeamQuickShareSlot slot;
    slot.service = &service;
    slot.accountId = kMe;
    // Account and team stay the same and only the project id differs, which is enough to make the
    // control hide instead of starting over.
    slot.project = { kMe, QStringLiteral("p-10"), QStringLiteral("Drugo"), std::nullopt };
    slot.teams = { managed(QStringLiteral("t1"), QStringLiteral("Sever")) };
    share->setInputs(slot);
    EXPECT_FALSE(share->isCurrent());
    EXPECT_FALSE(share->isVisibleTo(&window));
}

TEST_F(QuickShareTest, Gallery)
{
    loaded();
    share->choose(QStringLiteral("u3"));
    // Only u1 can match: u3 is already chosen, and neither Bor nor his address has an "a".
    type(QStringLiteral("a"));
    saveGallery(window, QStringLiteral("quick_share_suggestions"), QStringLiteral("teams"));
    share->choose(QStringLiteral("u1"));
    share->searchField()->clearFocus();
    QApplication::processEvents();
    saveGallery(window, QStringLiteral("quick_share_chips"), QStringLiteral("teams"));
    share->share();
    saveGallery(window, QStringLiteral("quick_share_sharing"), QStringLiteral("teams"));
    service.answer(QStringLiteral("attachProject"));
    testing::settle();
    // The first grant fails and so do both readings of the snapshot after it, so the last picture
    // shows the control with its message.
    service.failWith(QStringLiteral("setProjectAccess"), ViewerTeamFailure::unavailable);
    testing::settle();
    service.failWith(QStringLiteral("loadAdmin"), ViewerTeamFailure::unavailable);
    testing::settle();
    service.failWith(QStringLiteral("loadAdmin"), ViewerTeamFailure::unavailable);
    testing::settle();
    saveGallery(window, QStringLiteral("quick_share_message"), QStringLiteral("teams"));
    EXPECT_TRUE(share->message());
}

// The team dialog rebuilds its overview on every change; the control of the quick-share slot
// stays the same through it, makes the dialog busy while it shares and marks it changed after.
TEST(QuickShareInTheDialog, OneControlLivesThroughTheOverviewsRebuilds)
{
    TeamDialogMachine machine([](ViewerTeamDialog &dialog) {
        dialog.focusProject = teamProject(QStringLiteral("p-9"), QStringLiteral("Vikendica"));
        dialog.quickShare = viewerQuickProjectShares();
    });
    machine.service.answer(QStringLiteral("listTeams"), teamOverview());
    machine.settle();
    // A QPointer turns null when its widget is deleted, so the later ASSERT_TRUE(share) checks
    // fail if a rebuild destroys the control.
    const QPointer<ViewerQuickProjectShare> share =
        machine.view->findChild<ViewerQuickProjectShare *>(QStringLiteral("team-quick-share"));
    ASSERT_TRUE(share && share->isVisibleTo(machine.view));
    // Only the team the user owns is offered, so it loads at once.
    ASSERT_EQ(machine.service.callsOf(QStringLiteral("loadAdmin")).size(), 1);
    ASSERT_TRUE(machine.service.answer(QStringLiteral("loadAdmin"), teamSnapshot()));
    machine.settle();
    share->choose(QStringLiteral("user-2"));
    share->share();
    machine.settle();
    EXPECT_TRUE(machine.controller().frame().busy);
    ASSERT_TRUE(share);
    // Looking the control up again by name guards against the rebuild having put a second one in
    // its place.
    EXPECT_EQ(
        machine.view->findChild<ViewerQuickProjectShare *>(QStringLiteral("team-quick-share")),
        share.data());
    // The dialog is expected to stay busy through all three answers: attach, grant and the second
    // reading of the snapshot.
    ASSERT_TRUE(machine.service.answer(QStringLiteral("attachProject")));
    machine.settle();
    ASSERT_TRUE(machine.service.answer(QStringLiteral("setProjectAccess")));
    machine.settle();
    ASSERT_TRUE(machine.service.answer(QStringLiteral("loadAdmin"), teamSnapshot()));
    machine.settle();
    ASSERT_TRUE(share);
    EXPECT_FALSE(machine.controller().frame().busy);
    EXPECT_TRUE(machine.controller().frame().changed);
    EXPECT_TRUE(machine.shows(QStringLiteral("Projekt je deljen z 1 izbranimi osebami.")));
}

} // namespace korvane::viewer_quick_project_share_test
