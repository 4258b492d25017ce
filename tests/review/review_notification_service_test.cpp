/*
 * Drives the notification service against a fake transport, an account the test can change, and
 * deadlines that run when the test fires them. The fixture hands the service three hooks: an
 * account reader, a stream of account changes and a scheduler that stores actions instead of
 * timing them. A test then either sets a canned answer or leaves the call open and settles it by
 * hand. Outcomes are read from the returned future, and what went out is read from the shared list
 * of recorded calls.
 */
#include "review/cloud/review_notification_service.h"
#include "review/review_test_helpers.h"
#include "review_service_fixture.h"
#include "support/event_waits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// A notification service over a fake transport with timers the test fires.
struct NotificationServiceFixture
{
    // The service reads this through a lambda over `this`, so assigning it in a test changes what
    // the next read returns.
    std::optional<QString> account = kReviewOwner;
    ReviewAccountEvents accountSource;
    // Shared with the fake transport, so a test can still inspect the calls after the transport
    // has been moved into the service.
    std::shared_ptr<QList<SentReviewCall>> calls = std::make_shared<QList<SentReviewCall>>();
    // Non-owning. It is taken before the unique_ptr is moved away and lets a test swap the answer
    // later.
    FakeReviewTransport *transport = nullptr;
    // Scheduled actions land here and run when a test calls them.
    QList<std::function<void()>> deadlines;
    // Declared last so that it is destroyed first: the lambdas inside it refer to the members
    // above, which must outlive it.
    std::unique_ptr<ReviewNotificationService> service;

    NotificationServiceFixture()
    {
        auto fake = std::make_unique<FakeReviewTransport>(calls);
        transport = fake.get();
        service = std::make_unique<ReviewNotificationService>([this] { return account; },
            reviewAccountStreamOf(&accountSource, &ReviewAccountEvents::accountIdChanged),
            std::move(fake),
            [this](std::chrono::milliseconds delay, QObject *, std::function<void()> action) {
                // Checked on each scheduling, so every test that uses the fixture also pins the 20
                // second limit.
                EXPECT_EQ(delay, std::chrono::milliseconds(20000));
                deadlines.append(std::move(action));
            });
    }

    void answerWith(const Json &reply)
    {
        transport->answer = [reply](const SentReviewCall &) { return reply; };
    }
};

// Waits, then has waitForFinished() rethrow any exception stored in the future so that its kind
// can be read. Callers compare with nullopt to mean that the operation succeeded. It uses EXPECT
// because ASSERT macros cannot be used in a function that returns a value.
template <typename T>
std::optional<ReviewFailure> failureIn(QFuture<T> future)
{
    EXPECT_TRUE(waitFor(future));
    return reviewFailureOf([&] { future.waitForFinished(); });
}

// Pads the index to twelve decimal digits, so 7 ends in "000000000007". Distinct indexes therefore
// give distinct, well-formed lower-case ids.
QString notificationId(int index)
{
    return u"00000000-0000-4000-8000-%1"_s.arg(index, 12, 10, QLatin1Char('0'));
}

// Even indexes are missing measurements and odd ones comments, so a list of two or more covers
// both kinds. The blanks around the actor name are deliberate: the list test expects them trimmed.
Json notificationJson(int index)
{
    Json json;
    json["id"] = notificationId(index).toStdString();
    json["kind"] = index % 2 ? "comment" : "missing_measurement";
    json["project_id"] = "hisa";
    json["capture_id"] = "cap-1";
    json["actor_name"] = " bor ";
    json["created_at"] = "2026-01-02T10:00:00.000000Z";
    json["read_at"] = nullptr;
    return json;
}

Json listOf(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(notificationJson(i));
    }
    return list;
}

TEST(ReviewNotificationService, AcknowledgesAtMost200DistinctLowerCaseIds)
{
    NotificationServiceFixture f;
    f.answerWith(Json::object());
    // An empty list succeeds without reaching the transport, which the empty call record confirms.
    EXPECT_EQ(failureIn(f.service->acknowledgeNotifications({})), std::nullopt);
    EXPECT_TRUE(f.calls->isEmpty());

    QList<QString> many;
    // Ids 0 to 200 make 201 distinct entries, one over the limit.
    for (int i = 0; i < 201; ++i) {
        many.append(notificationId(i));
    }
    EXPECT_EQ(failureIn(f.service->acknowledgeNotifications(many)), ReviewFailure::invalidInput);
    EXPECT_EQ(failureIn(f.service->acknowledgeNotifications({ u"not-an-id"_s })),
        ReviewFailure::invalidInput);
    // Both refusals must come before anything is sent; otherwise the count of 1 below would not
    // hold either.
    EXPECT_TRUE(f.calls->isEmpty());
    EXPECT_EQ(failureIn(f.service->acknowledgeNotifications(many.mid(0, 200))), std::nullopt);
    ASSERT_EQ(f.calls->size(), 1);
    EXPECT_EQ(f.calls->last().parameters["p_ids"].size(), 200u);

    // The same id in two spellings: lower-casing must come before duplicates are dropped, so that
    // one id is sent rather than two.
    const QString mixed = u"0000000A-0000-4000-8000-00000000000B"_s;
    EXPECT_EQ(
        failureIn(f.service->acknowledgeNotifications({ mixed.toLower(), mixed })), std::nullopt);
    EXPECT_EQ(f.calls->last().name, u"korvane_review_notifications_ack"_s);
    EXPECT_EQ(f.calls->last().parameters["p_ids"],
        Json::array({ "0000000a-0000-4000-8000-00000000000b" }));
}

TEST(ReviewNotificationService, ReadsTheListStrictlyAndWhole)
{
    NotificationServiceFixture f;
    Json good = listOf(3);
    // A missing read_at has to read the same as an explicit null, namely as unread.
    good[1].erase("read_at");
    good[2]["read_at"] = "2026-01-03T08:00:00Z";
    f.answerWith(good);
    QFuture<QList<ReviewNotification>> listed = f.service->listNotifications();
    ASSERT_TRUE(waitFor(listed));
    const QList<ReviewNotification> list = listed.result();
    // The request asks for at most 100 entries, which is why an answer of 101 is refused below.
    EXPECT_EQ(f.calls->last().parameters, Json({ { "p_limit", 100 } }));
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].isUnread());
    EXPECT_TRUE(list[1].isUnread());
    EXPECT_FALSE(list[2].isUnread());
    EXPECT_EQ(list[0].kind, ReviewNotificationKind::missingMeasurement);
    EXPECT_EQ(list[1].actorName, u"bor"_s);

    // Each edit damages a fresh, valid list of three in one way, so a failure points at one rule.
    struct Case
    {
        const char *name;
        std::function<void(Json &)> edit;
    };
    const QList<Case> cases = {
        { "101 entries", [](Json &j) { j = listOf(101); } },
        { "a repeated id", [](Json &j) { j[1]["id"] = j[0]["id"]; } },
        { "a bad read_at", [](Json &j) { j[0]["read_at"] = "yesterday"; } },
        { "a kind in other capitals", [](Json &j) { j[0]["kind"] = "Comment"; } },
        { "not a list", [](Json &j) { j = Json::object(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json answer = listOf(3);
        c.edit(answer);
        f.answerWith(answer);
        // One bad entry fails the whole list; the two good entries are not returned on their own.
        EXPECT_EQ(failureIn(f.service->listNotifications()), ReviewFailure::invalidData);
    }
}

TEST(ReviewNotificationService, ReadsAndWritesTheFourSwitchesAsBooleans)
{
    NotificationServiceFixture f;
    // The stored names have no prefix, while the parameters sent for a write carry "p_" in front
    // of the same names.
    const Json stored = { { "in_app_enabled", false }, { "push_enabled", true },
        { "missing_measurements_enabled", true }, { "comments_enabled", false } };
    f.answerWith(stored);
    const ReviewNotificationPreferences wanted{ false, true, true, false };
    QFuture<ReviewNotificationPreferences> written = f.service->setNotificationPreferences(wanted);
    ASSERT_TRUE(waitFor(written));
    EXPECT_EQ(written.result(), wanted);
    EXPECT_EQ(f.calls->last().name, u"korvane_review_notification_preferences_set"_s);
    EXPECT_EQ(f.calls->last().parameters,
        Json({ { "p_in_app_enabled", false }, { "p_push_enabled", true },
            { "p_missing_measurements_enabled", true }, { "p_comments_enabled", false } }));
    // Defaults: push is off and the other three switches are on.
    EXPECT_EQ(ReviewNotificationPreferences(),
        (ReviewNotificationPreferences{ true, false, true, true }));

    // A number is not accepted in place of a boolean, even 1 for true.
    Json numeric = stored;
    numeric["push_enabled"] = 1;
    f.answerWith(numeric);
    EXPECT_EQ(failureIn(f.service->getNotificationPreferences()), ReviewFailure::invalidData);
    EXPECT_EQ(f.calls->last().parameters, Json::object());
}

TEST(ReviewNotificationService, ASignOutUnderAGoodAnswerIsAnAccountChange)
{
    NotificationServiceFixture f;
    // No answer is set, so the call stays open until the test resolves its reply below.
    QFuture<QList<ReviewNotification>> listed = f.service->listNotifications();
    // The account is cleared before the signal, so a listener that reads it again already finds
    // nobody signed in. The good reply comes afterwards and must not win over the change.
    f.account.reset();
    Q_EMIT f.accountSource.accountIdChanged(std::nullopt);
    f.calls->last().reply.resolve(listOf(1));
    EXPECT_EQ(failureIn(listed), ReviewFailure::accountChanged);
    EXPECT_EQ(failureIn(f.service->listNotifications()), ReviewFailure::signInRequired);
    // An account that is present but malformed is reported as bad input, not as a missing sign-in.
    f.account = u"not-a-uuid"_s;
    EXPECT_EQ(failureIn(f.service->listNotifications()), ReviewFailure::invalidInput);
}

TEST(ReviewNotificationService, SilenceIsUnavailableAndABackendOutageIsPassedOn)
{
    NotificationServiceFixture f;
    // Converting to QFuture<void> drops the result type but keeps the state and any exception, so
    // operations with different results fit in one list.
    const QList<std::function<QFuture<void>()>> operations = {
        [&] { return QFuture<void>(f.service->listNotifications()); },
        [&] { return f.service->acknowledgeNotifications({ notificationId(1) }); },
        [&] { return QFuture<void>(f.service->getNotificationPreferences()); },
        [&] { return QFuture<void>(f.service->setNotificationPreferences({})); },
    };
    for (const auto &operation : operations) {
        QFuture<void> waiting = operation();
        ASSERT_FALSE(f.deadlines.isEmpty());
        // Runs the newest deadline, which belongs to the operation just started, and removes it
        // from the list. With no answer set, nothing else can finish the call.
        f.deadlines.takeLast()();
        EXPECT_EQ(failureIn(waiting), ReviewFailure::unavailable);
    }
    // The transport reports outages as its own kinds; they pass unchanged.
    f.transport->answer = [](const SentReviewCall &) -> Json {
        throw ReviewException(ReviewFailure::uncertain);
    };
    EXPECT_EQ(failureIn(f.service->getNotificationPreferences()), ReviewFailure::uncertain);
    // After disposal the account is still set, yet a new call fails as if nobody were signed in.
    f.service->dispose();
    EXPECT_EQ(failureIn(f.service->listNotifications()), ReviewFailure::signInRequired);
}

} // namespace
} // namespace korvane
