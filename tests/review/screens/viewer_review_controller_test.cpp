/*
 * Drives the review controller through loads, writes, polls and account changes with no server and
 * no real waiting. The fixture hands the controller a callback that builds the current binding
 * from plain fields; a test changes a field, then calls `sync` or `refresh` to make the controller
 * look again. Requests end up in the scripted gateway, where the test answers them by index, and
 * poll and limit timers are fired by hand. Many tests begin with `loaded`, which leaves a current
 * review on screen and one finished load in the call list.
 */
#include "review/review_failure.h"
#include "review/screens/viewer_review_controller.h"
#include "review_controller_fakes.h"
#include "review_inbox_fakes.h"
#include "support/event_waits.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;
using std::chrono::milliseconds;

// The controller over a page whose binding the test moves: the shown photo, the gateway and
// the account it was made under.
class ReviewControllerTest : public ::testing::Test
{
protected:
    // The callbacks read the fixture's fields at the time they are called, so a later change to
    // `writesAllowed` or `shown` is seen without building a new controller.
    ReviewControllerTest()
        : controller([this] { return binding(); }, [this] { return writesAllowed; }, timers.start())
    {
    }

    // No binding stands for a page with nothing to review. Otherwise the gateway, scope, account
    // and photo are put together from the fields as they are now.
    std::optional<ViewerReviewBinding> binding() const
    {
        if (!bound) {
            return std::nullopt;
        }
        ViewerReviewBinding made;
        made.gateway = gatewayInUse;
        made.scope = reviewScopeFor(team);
        made.accountId = accountId;
        made.package = package;
        made.capture = package->captures[shown];
        // Constant, so the tests change the account by signal or by `accountId`, not by
        // generation.
        made.accountGeneration = 1;
        return made;
    }
    const ViewerCapture &photo(int index) const { return package->captures[index]; }

    // Resolves one recorded call and lets the pending continuations run, so the test can check the
    // outcome on its next line.
    void answer(int call, const ReviewSnapshot &snapshot)
    {
        gateway.calls[call].answer.resolve(snapshot);
        settle();
    }
    void fail(int call, ReviewFailure failure)
    {
        // The failure travels as an exception pointer, so the controller meets it as a
        // `ReviewException` of the given kind.
        gateway.calls[call].answer.fail(std::make_exception_ptr(ReviewException(failure)));
        settle();
    }
    // Activates and answers the first load with `rows` of the shown photo.
    void loaded(QList<ReviewComment> comments = {}, QList<MissingMeasurementRequest> requests = {})
    {
        // The assertions here leave only this helper when they fail, not the test that called it.
        controller.activate();
        ASSERT_EQ(gateway.operations().last(), u"load"_s);
        // The load is the newest call, whatever was recorded before it, so this also works on a
        // gateway that has been used already.
        answer(gateway.calls.size() - 1,
            reviewAnswer(photo(shown), accountId, std::move(requests), std::move(comments)));
        ASSERT_TRUE(controller.snapshot().has_value());
    }
    // Works for any delay, so the load limit is looked up here too.
    QList<ManualInboxTimers::Started *> polls(milliseconds delay) { return timers.active(delay); }

    // The controller is declared last: the fields its callbacks read are then built before it and
    // destroyed after it. Keep new fields above it.
    std::shared_ptr<ViewerProjectPackage> package = reviewPhotos();
    ScriptedReviewGateway gateway;
    ReviewGateway *gatewayInUse = &gateway;
    QString accountId = kReviewOwner;
    std::optional<QString> team;
    int shown = 0;
    bool bound = true;
    bool writesAllowed = true;
    ManualInboxTimers timers;
    ViewerReviewController controller;
};

// The first load was asked for `cap-1`, but `cap-2` is on screen when its answer comes. The answer
// is dropped, and only then does the second load start, so the controller is still loading until
// call 1 is answered.
TEST_F(ReviewControllerTest, ALoadEndingAfterAPhotoSwitchChangesNothing)
{
    controller.activate();
    ASSERT_EQ(gateway.operations(), QStringList{ u"load"_s });
    shown = 1; // another photo on screen
    // Changing the field alone tells the controller nothing; this makes it read the binding again.
    controller.sync();
    EXPECT_EQ(gateway.operations(), QStringList{ u"load"_s }); // one cycle at a time
    answer(0, reviewAnswer(photo(0), kReviewOwner));
    EXPECT_FALSE(controller.snapshot().has_value());
    ASSERT_EQ(gateway.operations(), (QStringList{ u"load"_s, u"load"_s }));
    EXPECT_TRUE(controller.isLoading()); // the newer load's
    answer(1, reviewAnswer(photo(1), kReviewOwner));
    EXPECT_TRUE(controller.snapshot().has_value());
    EXPECT_FALSE(controller.isLoading());
}

TEST_F(ReviewControllerTest, AWriteReplyAfterAPhotoSwitchIsDropped)
{
    loaded();
    // The ticket ties the write to the review as it is now; the photo switch below makes it out of
    // date.
    const std::optional<WorkspaceReviewTicket> ticket = controller.freeze();
    ASSERT_TRUE(ticket);
    QFuture<bool> written = controller.addComment(*ticket, u"korvane-review-missing"_s, u"A"_s);
    ASSERT_EQ(gateway.operations().last(), u"addComment"_s);
    EXPECT_EQ(controller.snapshot()->comments().size(), 1); // shown at once
    // The optimistic row carries this local name. The server's row would bring `Ana`, so the name
    // shows which of the two is on screen.
    EXPECT_EQ(controller.snapshot()->comments().first().authorName(), u"Ti"_s);
    // Remembered now, because a load for the new photo is added to the list and the write is then
    // no longer the last call.
    const int writeCall = gateway.calls.size() - 1;
    shown = 1;
    controller.sync();
    answer(writeCall,
        reviewAnswer(photo(0), kReviewOwner, {},
            { reviewCommentBy(
                gateway.calls[writeCall].rowId, photo(0), kReviewOwner, u"Ana"_s, u"A"_s) }));
    ASSERT_TRUE(written.isFinished());
    // The server did accept the comment, yet the result is false, because the review it belonged
    // to is no longer shown.
    EXPECT_FALSE(written.result());
    // The last call is now the load for `cap-2`.
    answer(gateway.calls.size() - 1, reviewAnswer(photo(1), kReviewOwner));
    ASSERT_TRUE(controller.snapshot().has_value());
    EXPECT_TRUE(controller.snapshot()->comments().isEmpty()); // the new photo's review untouched
}

// A reply must hold exactly the written row.
TEST_F(ReviewControllerTest, AReplyWithAnExtraRowClearsTheReview)
{
    loaded();
    QFuture<bool> written =
        controller.addComment(*controller.freeze(), u"korvane-review-missing"_s, u"A"_s);
    // The controller made up the new row's id, so the reply has to take it from the call.
    const ScriptedReviewGateway::Call &call = gateway.calls.last();
    answer(gateway.calls.size() - 1,
        reviewAnswer(photo(0), kReviewOwner, {},
            { reviewCommentBy(call.rowId, photo(0), kReviewOwner, u"Ana"_s, u"A"_s),
                reviewCommentBy(u"00000000-0000-4000-8000-000000000099"_s, photo(0), kReviewOwner,
                    u"Ana"_s, u"B"_s) }));
    // The written row is in the reply, but so is one ending in `99` that nobody wrote. The reply
    // is refused as a whole: the write fails, the review goes and the user is asked to refresh.
    EXPECT_FALSE(written.result());
    EXPECT_FALSE(controller.snapshot().has_value());
    EXPECT_EQ(
        controller.message(), u"Podatkov pregleda ni mogoče varno prebrati. Osvežite projekt."_s);
    EXPECT_FALSE(controller.isWriting());
}

TEST_F(ReviewControllerTest, AConfirmedWriteTakesTheServersRowAndPollsAgain)
{
    loaded();
    QFuture<bool> written = controller.addLine(
        *controller.freeze(), ReviewLineGeometry(ReviewPoint(0.1, 0.1), ReviewPoint(0.2, 0.2)));
    // The server's row must carry this id to be taken as the answer to the write.
    const QString id = gateway.calls.last().rowId;
    EXPECT_TRUE(controller.isWriting());
    EXPECT_FALSE(controller.canWrite()); // writes never overlap
    // The row in the reply has other ends than the line sent, and the write still counts as
    // confirmed.
    answer(gateway.calls.size() - 1,
        reviewAnswer(
            photo(0), kReviewOwner, { reviewRequestBy(id, photo(0), kReviewOwner, u"Ana"_s) }));
    EXPECT_TRUE(written.result());
    ASSERT_EQ(controller.snapshot()->requests().size(), 1);
    EXPECT_EQ(controller.snapshot()->requests().first().authorName(), u"Ana"_s);
    // Exactly one timer: the poll goes on after the write, and no second one is left from before
    // it.
    EXPECT_EQ(polls(ViewerReviewController::foregroundPoll).size(), 1);
}

TEST_F(ReviewControllerTest, ARefreshAskedDuringAWriteRunsRightAfterIt)
{
    loaded();
    controller.withdrawComment(*controller.freeze(),
        reviewCommentBy(
            u"00000000-0000-4000-8000-000000000001"_s, photo(0), kReviewOwner, u"Ana"_s, u"A"_s));
    // The comment is not in the review: the optimistic change adds it withdrawn at the end.
    const int writeCall = gateway.calls.size() - 1;
    // The wish is remembered while the write is open, and no call is sent yet.
    controller.refresh();
    EXPECT_EQ(gateway.calls.size(), writeCall + 1); // not in parallel
    // The write fails here, which shows that the remembered refresh does not depend on the write's
    // success.
    fail(writeCall, ReviewFailure::conflict);
    ASSERT_EQ(gateway.calls.size(), writeCall + 2);
    EXPECT_EQ(gateway.operations().last(), u"load"_s);
}

TEST_F(ReviewControllerTest, TheForegroundLoadsAtOnceAndTheBackgroundRearmsTheLongPoll)
{
    loaded();
    ASSERT_EQ(polls(ViewerReviewController::foregroundPoll).size(), 1);
    // Going to the background sends no request; it swaps the short poll for the long one.
    controller.setForeground(false);
    EXPECT_TRUE(polls(ViewerReviewController::foregroundPoll).isEmpty());
    EXPECT_EQ(polls(ViewerReviewController::backgroundPoll).size(), 1);
    const int before = gateway.calls.size();
    // Coming back does not wait for the long poll: the load goes out at once and the long timer is
    // dropped.
    controller.setForeground(true);
    EXPECT_EQ(gateway.calls.size(), before + 1);
    EXPECT_TRUE(polls(ViewerReviewController::backgroundPoll).isEmpty());
}

// The cases run in this order on one controller. 40 is cut to 36 and 8 is raised to 10; 22 is
// kept, and it is what the two values after it must leave in place. Moving the 22 would change
// what those two expect.
TEST_F(ReviewControllerTest, FontSizesAreClampedAndNotFiniteOnesKeepTheSize)
{
    const struct
    {
        double given;
        double kept;
    } cases[] = { { 40, 36 }, { 8, 10 }, { 22, 22 }, { std::nan(""), 22 },
        { std::numeric_limits<double>::infinity(), 22 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        controller.setCommentStyleOf(c.given, std::nullopt);
        EXPECT_EQ(controller.commentFontSize(), c.kept);
    }
    // An absent size means no change, so setting the colour alone leaves 22.
    controller.setCommentStyleOf(std::nullopt, 0xFF5D5FEF);
    EXPECT_EQ(controller.commentColor(), 0xFF5D5FEF);
    EXPECT_EQ(controller.commentFontSize(), 22);
}

TEST_F(ReviewControllerTest, PlacementNeedsAWritableReviewWithEditing)
{
    controller.setPlacingComment(true);
    EXPECT_FALSE(controller.placingComment()); // nothing loaded
    // The wrapper offers no editing operations but still records into `gateway`, so `loaded` works
    // as usual.
    PlainReviewGateway plain(gateway);
    gatewayInUse = &plain;
    loaded();
    // Writing and editing are separate abilities: plain comments are possible here, placing one is
    // not.
    EXPECT_TRUE(controller.canWrite());
    EXPECT_FALSE(controller.canEditPresentation());
    controller.setPlacingComment(true);
    EXPECT_FALSE(controller.placingComment());
    gatewayInUse = &gateway;
    // The gateway in the binding has changed, so this starts a new load, which the next line
    // answers.
    controller.sync();
    answer(gateway.calls.size() - 1, reviewAnswer(photo(0), kReviewOwner));
    // Comments are hidden first, so that the last check proves that placing turned them on.
    controller.setCommentDisplay(std::nullopt, std::nullopt, false);
    controller.setPlacingComment(true);
    EXPECT_TRUE(controller.placingComment());
    EXPECT_TRUE(controller.commentsVisible()); // placing shows the comments
}

// A member opening a photo its owner has not registered is told so and registers nothing.
TEST_F(ReviewControllerTest, AMemberOnAnUnregisteredPhotoGetsTheOwnersText)
{
    // The binding and the gateway must name the same account, and the member reaches the owner's
    // project through the team.
    accountId = kReviewMember;
    gateway.account = kReviewMember;
    team = kReviewTeam;
    controller.activate();
    // The team is passed here as well, so that the answer's scope equals the one bound.
    answer(0, reviewAnswer(photo(0), kReviewMember, {}, {}, false, kReviewTeam));
    EXPECT_EQ(gateway.operations(), QStringList{ u"load"_s });
    EXPECT_EQ(controller.message(),
        u"Pregled fotografije še ni pripravljen. Lastnik naj odpre projekt."_s);
    EXPECT_FALSE(controller.snapshot().has_value());
}

// A full owner's cycle takes three calls: call 0 finds the photo unregistered, call 1 registers
// it, and call 2 loads the review that is shown. The answer to the registration alone does not end
// the cycle.
TEST_F(ReviewControllerTest, TheOwnerRegistersAnUnregisteredPhotoAndLoadsAgain)
{
    controller.activate();
    answer(0, reviewAnswer(photo(0), kReviewOwner, {}, {}, false));
    ASSERT_EQ(gateway.operations(), (QStringList{ u"load"_s, u"register"_s }));
    answer(1, reviewAnswer(photo(0), kReviewOwner));
    ASSERT_EQ(gateway.operations().last(), u"load"_s);
    answer(2, reviewAnswer(photo(0), kReviewOwner));
    EXPECT_TRUE(controller.snapshot().has_value());
}

TEST_F(ReviewControllerTest, AFailedLocalRegistrationLoadsNothingThatCycle)
{
    gateway.registersFirst = true;
    controller.activate();
    ASSERT_EQ(gateway.operations(), QStringList{ u"register"_s });
    // With registration first, its failure ends the cycle before any load. The poll is still
    // armed, so a later cycle can try again.
    fail(0, ReviewFailure::unavailable);
    EXPECT_EQ(gateway.operations(), QStringList{ u"register"_s });
    EXPECT_EQ(controller.message(), reviewFailureText(ReviewFailure::unavailable));
    EXPECT_FALSE(controller.isLoading());
    ASSERT_EQ(polls(ViewerReviewController::foregroundPoll).size(), 1);
}

TEST_F(ReviewControllerTest, NoBindingAndAnAccountChangeInvalidateWithTheirTexts)
{
    loaded();
    // Only the signal is sent; the binding still names the owner. The signal alone is enough to
    // clear the review.
    Q_EMIT gateway.events.accountIdChanged(kReviewMember);
    EXPECT_FALSE(controller.snapshot().has_value());
    EXPECT_EQ(controller.message(), ViewerReviewController::accountChangedText);
    // From here the binding callback returns nothing, and the refresh replaces the account text
    // with the one for a missing binding.
    bound = false;
    controller.refresh();
    EXPECT_EQ(controller.message(), ViewerReviewController::noBindingText);
}

TEST_F(ReviewControllerTest, ALoadThatTimesOutSaysSo)
{
    controller.activate();
    ASSERT_EQ(polls(ViewerReviewController::loadLimit).size(), 1);
    // The load is never answered. Firing its limit by hand stands in for the waiting time.
    timers.fire(polls(ViewerReviewController::loadLimit).first());
    settle();
    EXPECT_EQ(controller.message(), ViewerReviewController::loadFailedText);
}

TEST_F(ReviewControllerTest, DraftsHoldTheReviewWhileCurrent)
{
    loaded();
    const WorkspaceReviewTicket ticket = *controller.freeze();
    // While a draft is open, the controller also reports a pending interaction. Ending the draft
    // takes the same ticket that began it.
    controller.beginDraft(ticket);
    EXPECT_TRUE(controller.hasOpenDraft());
    EXPECT_TRUE(controller.hasPendingInteraction());
    controller.endDraft(ticket);
    EXPECT_FALSE(controller.hasOpenDraft());
}

TEST(ViewerReviewIds, AreRandomVersionFourUuids)
{
    // The third group must begin with 4 and the fourth with 8, 9, a or b, as in a version 4 UUID.
    // Capital letters do not match.
    const QRegularExpression form(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString id = newViewerReviewId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so 64 entries mean that no id came twice.
    EXPECT_EQ(seen.size(), 64);
}

} // namespace
} // namespace korvane
