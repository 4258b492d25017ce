/*
 * Checks how the inbox controller fetches, polls, counts and acknowledges notifications, with the
 * test acting as server and clock. A fetch has two halves, the list and the preference switches,
 * and it ends when both have been answered or have failed; the next poll is armed after that. Most
 * tests therefore answer `lists` and `reads` in pairs with the same index. The later tests cover
 * the acknowledgement and the saving of preferences, which count as done only once the server has
 * confirmed them.
 */
#include "review/screens/viewer_review_inbox_controller.h"
#include "review_inbox_fakes.h"
#include "support/event_waits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;
using Kind = ReviewNotificationKind;
using std::chrono::milliseconds;

class InboxControllerTest : public ::testing::Test
{
protected:
    // The controller takes the gateway and the timer starter at once, so both are declared above
    // it and outlive it.
    InboxControllerTest()
        : inbox(gateway, timers.start())
    {
    }

    // The index counts list calls from 0 over the whole test, in the order they were sent.
    void answerList(int index, const QList<ReviewNotification> &list)
    {
        gateway.lists[index].resolve(list);
        settle();
    }
    // Without a second argument the answer holds the default preferences.
    void answerRead(int index, const ReviewNotificationPreferences &preferences = {})
    {
        gateway.reads[index].resolve(preferences);
        settle();
    }
    QList<ManualInboxTimers::Started *> polls(milliseconds delay) { return timers.active(delay); }

    FakeNotificationGateway gateway;
    ManualInboxTimers timers;
    ViewerReviewInboxController inbox;
};

TEST_F(InboxControllerTest, StartsOnceAndPollsAfterEachFetch)
{
    // Before `start`, the foreground sends nothing. The second `start` below is ignored as well,
    // so one list call goes out and not two.
    inbox.setForeground(true);
    EXPECT_TRUE(gateway.lists.isEmpty());
    inbox.start();
    inbox.start();
    ASSERT_EQ(gateway.lists.size(), 1);
    EXPECT_TRUE(inbox.isLoading());
    // No poll is armed during a fetch, so a slow answer cannot lead to overlapping fetches.
    EXPECT_TRUE(polls(ViewerReviewInboxController::foregroundPoll).isEmpty());
    answerList(0, { inboxNotification(1, Kind::comment) });
    EXPECT_TRUE(inbox.isLoading()); // the switches are still being read
    answerRead(0);
    EXPECT_FALSE(inbox.isLoading());
    EXPECT_EQ(inbox.notifications().size(), 1);
    ASSERT_EQ(polls(ViewerReviewInboxController::foregroundPoll).size(), 1);
    // Firing the poll starts the next fetch, seen as the second list call.
    timers.fire(polls(ViewerReviewInboxController::foregroundPoll).first());
    EXPECT_EQ(gateway.lists.size(), 2);
}

// The return to the foreground asks for fresh data while list 0 is still open. It is remembered
// and gives one fetch after the running one, list 1; the `refresh` in between joins the running
// fetch and adds none.
TEST_F(InboxControllerTest, TheForegroundDuringAFetchGivesOneMoreAfterIt)
{
    inbox.start();
    inbox.setForeground(false);
    inbox.setForeground(true);
    EXPECT_EQ(gateway.lists.size(), 1);
    EXPECT_EQ(inbox.refresh().isFinished(), false); // shared with the running fetch
    EXPECT_EQ(gateway.lists.size(), 1);
    answerList(0, {});
    answerRead(0);
    ASSERT_EQ(gateway.lists.size(), 2);
    // The follow-up fetch takes the place of the poll, which is armed only after that fetch has
    // ended.
    EXPECT_TRUE(polls(ViewerReviewInboxController::foregroundPoll).isEmpty());
    answerList(1, {});
    answerRead(1);
    EXPECT_EQ(gateway.lists.size(), 2);
    EXPECT_EQ(polls(ViewerReviewInboxController::foregroundPoll).size(), 1);
}

TEST_F(InboxControllerTest, TheBackgroundWhileIdleRearmsTheLongPoll)
{
    inbox.start();
    answerList(0, {});
    answerRead(0);
    ASSERT_EQ(polls(ViewerReviewInboxController::foregroundPoll).size(), 1);
    // With no fetch running, only the timer changes: the short one goes, the long one comes, and
    // the number of list calls stays at 1.
    inbox.setForeground(false);
    EXPECT_TRUE(polls(ViewerReviewInboxController::foregroundPoll).isEmpty());
    EXPECT_EQ(polls(ViewerReviewInboxController::backgroundPoll).size(), 1);
    EXPECT_EQ(gateway.lists.size(), 1);
}

TEST_F(InboxControllerTest, ASignOutMidFetchEmptiesTheListAndDropsTheLateAnswer)
{
    inbox.start();
    answerList(0, { inboxNotification(1, Kind::comment) });
    answerRead(0, {});
    ASSERT_EQ(inbox.notifications().size(), 1);
    // Leaves a second fetch open, so that the sign-out falls in the middle of it.
    inbox.refresh();
    ASSERT_EQ(gateway.lists.size(), 2);
    // The list, the loading state and the loaded switches are reset at once, without waiting for
    // the open calls.
    gateway.signOut();
    EXPECT_TRUE(inbox.notifications().isEmpty());
    EXPECT_FALSE(inbox.isLoading());
    EXPECT_FALSE(inbox.preferencesLoaded());
    // This answer belongs to the account that has left, so its notification must not appear.
    answerList(1, { inboxNotification(2, Kind::comment) });
    EXPECT_TRUE(inbox.notifications().isEmpty());
    EXPECT_EQ(gateway.lists.size(), 2); // signed out: the refresh sent nothing
    ASSERT_EQ(polls(ViewerReviewInboxController::foregroundPoll).size(), 1);
    // The poll keeps running while signed out, but firing it sends no request.
    timers.fire(polls(ViewerReviewInboxController::foregroundPoll).first());
    EXPECT_EQ(gateway.lists.size(), 2);
}

TEST_F(InboxControllerTest, TheIndicatorCountsWhatTheSwitchesLetThrough)
{
    inbox.start();
    // Three notifications, of which the last is already read, so two are unread: one comment and
    // one missing measurement.
    const QList<ReviewNotification> list = { inboxNotification(1, Kind::comment),
        inboxNotification(2, Kind::missingMeasurement),
        inboxNotification(3, Kind::missingMeasurement, false) };
    answerList(0, list);
    EXPECT_EQ(inbox.indicatorCount(), 0); // the switches are not read yet
    struct Case
    {
        const char *name;
        ReviewNotificationPreferences preferences;
        bool show;
        int count;
    };
    // The first switch turns the indicator off altogether, and the last one takes out comments.
    // With comments off, only the unread missing measurement is left, so the count is 1.
    const QList<Case> cases = {
        { "all on", { true, false, true, true }, true, 2 },
        { "in-app off", { false, false, true, true }, false, 0 },
        { "comments off", { true, false, true, false }, true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inbox.refreshPreferences();
        // Answers the newest read, because `start` has asked for the switches too and the index of
        // this read is not fixed.
        answerRead(gateway.reads.size() - 1, c.preferences);
        EXPECT_EQ(inbox.showIndicators(), c.show);
        EXPECT_EQ(inbox.indicatorCount(), c.count);
        // The switches affect the indicator only; the number of unread notifications stays 2 in
        // each case.
        EXPECT_EQ(inbox.unreadCount(), 2);
    }
}

TEST_F(InboxControllerTest, AcknowledgingSendsOnlyUnreadIdsAndEndsWithAFreshList)
{
    inbox.start();
    const ReviewNotification unread = inboxNotification(1, Kind::comment);
    answerList(0, { unread });
    answerRead(0);
    // Nothing in the request is unread, so it succeeds at once without a call.
    QFuture<bool> readOnly = inbox.acknowledge({ inboxNotification(2, Kind::comment, false) });
    EXPECT_TRUE(readOnly.isFinished() && readOnly.result());
    EXPECT_TRUE(gateway.acknowledgements.isEmpty());

    // A poll runs while the acknowledgement is sent: its answer, read before, does not count.
    inbox.refresh();
    ASSERT_EQ(gateway.lists.size(), 2);
    QFuture<bool> acknowledged = inbox.acknowledge({ unread });
    ASSERT_EQ(gateway.acknowledgements.size(), 1);
    EXPECT_EQ(gateway.acknowledgements[0].first, QList<QString>{ unread.id });
    gateway.acknowledgements[0].second.resolve();
    settle();
    // List 1 was asked for before the acknowledgement and still shows the notification as unread.
    // Taking it as the result would bring the unread mark back, so a third list is fetched and the
    // future stays open until then.
    answerList(1, { unread });
    answerRead(1);
    EXPECT_FALSE(acknowledged.isFinished());
    ASSERT_EQ(gateway.lists.size(), 3);
    // The same notification as the server returns it afterwards, now with a read time.
    ReviewNotification read = unread;
    read.readAt = Instant::fromMilliseconds(1767400000000, true);
    answerList(2, { read });
    answerRead(2);
    ASSERT_TRUE(waitFor(acknowledged));
    EXPECT_TRUE(acknowledged.result());
    EXPECT_EQ(inbox.unreadCount(), 0);
}

TEST_F(InboxControllerTest, AFailedFetchOrAcknowledgementShowsItsText)
{
    inbox.start();
    gateway.lists[0].fail(ReviewException(ReviewFailure::unavailable));
    settle();
    // The failed list is only half of the fetch; the switches are answered too so that it can end.
    answerRead(0);
    EXPECT_EQ(inbox.error(), ViewerReviewInboxController::refreshFailedText);
    EXPECT_EQ(inbox.error(), u"Obvestil ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s);
    // The failed fetch left no list, yet the id is sent, since it is taken from the argument.
    QFuture<bool> acknowledged = inbox.acknowledge({ inboxNotification(1, Kind::comment) });
    gateway.acknowledgements[0].second.fail(ReviewException(ReviewFailure::uncertain));
    ASSERT_TRUE(waitFor(acknowledged));
    EXPECT_FALSE(acknowledged.result());
    // The newer failure replaces the text of the failed refresh.
    EXPECT_EQ(inbox.error(), u"Obvestila ni bilo mogoče označiti kot prebrano."_s);
}

TEST_F(InboxControllerTest, SavingWaitsForTheFirstReadAndKeepsOnlyTheEcho)
{
    // Before the first read there are no known switches to change, so the save is refused with
    // false and nothing is written.
    QFuture<bool> early = inbox.savePreferences({});
    EXPECT_TRUE(early.isFinished() && !early.result());
    EXPECT_TRUE(gateway.writes.isEmpty());
    inbox.refreshPreferences();
    answerRead(0);
    const ReviewNotificationPreferences commentsOff{ true, false, true, false };
    QFuture<bool> saved = inbox.savePreferences(commentsOff);
    EXPECT_TRUE(inbox.isSavingPreferences());
    // No optimistic change here: the old switches stay until the server's echo arrives, unlike a
    // new review comment, which is shown at once.
    EXPECT_EQ(inbox.preferences(), ReviewNotificationPreferences());
    gateway.writes[0].second.resolve(commentsOff);
    ASSERT_TRUE(waitFor(saved));
    EXPECT_TRUE(saved.result());
    EXPECT_EQ(inbox.preferences(), commentsOff);

    QFuture<bool> failed = inbox.savePreferences({});
    gateway.writes[1].second.fail(ReviewException(ReviewFailure::uncertain));
    ASSERT_TRUE(waitFor(failed));
    EXPECT_FALSE(failed.result());
    // After a failed save, the last confirmed switches stay in force.
    EXPECT_EQ(inbox.preferences(), commentsOff);
    EXPECT_EQ(
        inbox.preferencesError(), u"Nastavitve niso bile potrjene. Osveži jih in poskusi znova."_s);
}

TEST_F(InboxControllerTest, SilenceEndsACallAfterFifteenSeconds)
{
    inbox.start();
    // The two halves of the fetch have a limit each, so both timers must fire before loading ends.
    QList<ManualInboxTimers::Started *> limits =
        timers.active(ViewerReviewInboxController::callLimit);
    ASSERT_EQ(limits.size(), 2); // the list and the switches
    for (ManualInboxTimers::Started *limit : limits) {
        timers.fire(limit);
    }
    settle();
    EXPECT_FALSE(inbox.isLoading());
    // Each half reports in its own place: the list in `error`, the switches in `preferencesError`.
    EXPECT_EQ(inbox.error(), ViewerReviewInboxController::refreshFailedText);
    EXPECT_EQ(
        inbox.preferencesError(), u"Nastavitev obvestil ni mogoče naložiti. Poskusi znova."_s);
}

} // namespace
} // namespace korvane
