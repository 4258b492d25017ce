/*
 * Checks what ReviewService sends, which replies it accepts and how it reports failure. Seven of
 * the nine tests run a table of cases, with a new fixture for each case so that recorded calls and
 * account state do not carry over. A case pairs a call or a reply with the expected ReviewFailure,
 * where nullopt stands for success. Replies are mostly built from a good snapshot with one thing
 * altered, so a failure points to one rule. Tests about calls under way set no answer and resolve
 * the recorded promise by hand, because the order of events is what they check.
 */
#include "review_service_fixture.h"

#include <gtest/gtest.h>

namespace korvane::review_service_test {
namespace {

using namespace korvane::testing;
using R = ReviewFailure;

// These ids differ from those the fixture builders use, so a row made with one of them cannot
// match a default row by accident.
const QString kCommentId = QStringLiteral("00000000-0000-4000-8000-0000000000c1");
const QString kRequestId = QStringLiteral("00000000-0000-4000-8000-0000000000a1");

ReviewComment comment(const ReviewScope &scope, const QString &author,
    const std::function<void(ReviewCommentFields &)> &change = {})
{
    ReviewCommentFields f = reviewCommentFields(scope, author);
    // Calling an empty std::function would throw, so the default argument needs this test. The
    // change runs before construction, which means the altered fields pass through the
    // ReviewComment constructor.
    if (change) {
        change(f);
    }
    return ReviewComment(f);
}

MissingMeasurementRequest request(const ReviewScope &scope, const QString &author,
    const std::function<void(MissingMeasurementRequestFields &)> &change = {})
{
    MissingMeasurementRequestFields f = reviewRequestFields(scope, author);
    if (change) {
        change(f);
    }
    return MissingMeasurementRequest(f);
}

// The comment a member adds with kCommentId, as the backend would answer it.
ReviewComment addedComment(const std::function<void(ReviewCommentFields &)> &change = {})
{
    // The caller's change runs last and can override the id and body set here.
    return comment(reviewMemberScope(), kReviewMember, [&](ReviewCommentFields &f) {
        f.id = kCommentId;
        f.body = QStringLiteral("Manjka mera");
        if (change) {
            change(f);
        }
    });
}

QFuture<ReviewSnapshot> addMemberComment(ReviewService &service)
{
    // The blanks and the newline around the body are deliberate: addedComment holds "Manjka mera",
    // so the reply matches only if the service trims what it was given.
    return service.addComment(reviewMemberScope(), QStringLiteral("  Manjka mera \n"),
        reviewContext(), kCommentId, QStringLiteral("layer-a"));
}

} // namespace

// One reply with two captures serves both loads, which shows that its acceptance depends on what
// was asked for.
TEST(ReviewService, LoadSendsTheScopeAndKeepsToTheAskedCapture)
{
    ReviewServiceFixture fixture(kReviewMember);
    const ReviewScope scope = reviewMemberScope();
    const QList<ReviewCaptureContext> both{ reviewContext(),
        reviewContext(QStringLiteral("cap-2"), kOtherPhotoSha) };
    fixture.answerWith(reviewReply(scope, kReviewMember, both));

    const ReviewSnapshot all = await(fixture.service->loadReview(scope, std::nullopt));
    EXPECT_EQ(all.contexts().size(), 2);
    Json expected = scope.toRpcParameters();
    // Without a capture the key is still sent, with a null value; leaving it out would make the
    // comparison fail.
    expected["p_capture_id"] = nullptr;
    EXPECT_EQ(fixture.calls->last().name, u"korvane_review_load");
    EXPECT_EQ(fixture.calls->last().parameters, expected);

    // The same reply now fails because it also holds cap-2, though only cap-1 was asked for. The
    // call itself was sent, as the recorded parameter shows.
    EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(scope, QStringLiteral("cap-1"))),
        R::invalidData);
    EXPECT_EQ(fixture.calls->last().parameters["p_capture_id"], "cap-1");
    EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(scope, QStringLiteral("cap/1"))),
        R::invalidInput);
    // Two calls, not three: the id with a slash was refused before it reached the transport.
    EXPECT_EQ(fixture.calls->size(), 2);
}

// A reply can fail in three ways here: a refusal gives permissionDenied, a reply of the wrong
// shape or for someone else gives invalidData, and a row that contradicts its capture's photo
// gives contextPinMismatch.
TEST(ReviewService, RepliesThatRefuseOrDoNotFitFail)
{
    const ReviewScope scope = reviewMemberScope();
    const Json valid = reviewReply(scope, kReviewMember, { reviewContext() });
    struct Case
    {
        const char *what;
        std::function<Json()> reply;
        ReviewFailure failure;
    };
    const std::vector<Case> cases{
        { "not authorized",
            [] {
                return Json{ { "authorized", false } };
            },
            R::permissionDenied },
        { "access revoked",
            [&] {
                // The flag is added to an otherwise valid reply, so a revoked access must win over
                // good content.
                Json reply = valid;
                reply["access_revoked"] = true;
                return reply;
            },
            R::permissionDenied },
        { "not an object", [] { return Json::array(); }, R::invalidData },
        { "another scope",
            [] {
                return reviewReply(
                    ReviewScope(kReviewOwner, QStringLiteral("druga"), kPhotoSha, kReviewTeam),
                    kReviewMember, {});
            },
            R::invalidData },
        { "another actor",
            [] {
                // This actor differs from kReviewMember in the first character only, so the ids
                // must be compared in full.
                return reviewReply(
                    ReviewScope(kReviewOwner, QStringLiteral("hisa"), kPhotoSha, kReviewTeam),
                    QStringLiteral("cccccccc-bbbb-cccc-dddd-eeeeeeeeeeee"), {});
            },
            R::invalidData },
        { "a row off its pin",
            [&] {
                Json reply = valid;
                Json row = comment(scope, kReviewOwner).toJson();
                // The reply pins cap-1 to the photo of 64 "a" characters, while this row names
                // cap-1 with the photo of 64 "b" characters. The hash is changed in the JSON, so
                // the disagreement appears when the reply is read.
                row["source_sha256"] = kOtherPhotoSha.toStdString();
                reply["comments"].push_back(row);
                return reply;
            },
            R::contextPinMismatch },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewMember);
        fixture.answerWith(c.reply());
        EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(scope, std::nullopt)), c.failure)
            << c.what;
    }
}

// Each refusal here must come from the arguments and the current account alone. An empty call list
// proves that nothing was sent, which matters most for writes.
TEST(ReviewService, ChecksBeforeSendingRefuseWithoutACall)
{
    const ReviewScope owner = reviewOwnerScope();
    const ReviewScope member = reviewMemberScope();
    // Same owner, photo and team as `member`; only the project differs.
    const ReviewScope otherProject(kReviewOwner, QStringLiteral("druga"), kPhotoSha, kReviewTeam);
    const ReviewComment ownersComment = comment(member, kReviewOwner);
    const ReviewComment membersComment = comment(member, kReviewMember);
    const ReviewLineGeometry line(ReviewPoint(0.5, 0.5), ReviewPoint(0.6, 0.6));
    struct Case
    {
        const char *what;
        std::optional<QString> account;
        std::function<QFuture<ReviewSnapshot>(ReviewService &)> call;
        ReviewFailure failure;
    };
    const std::vector<Case> cases{
        { "signed out", std::nullopt,
            [&](ReviewService &s) { return s.loadReview(owner, std::nullopt); },
            R::signInRequired },
        { "account not a UUID", QStringLiteral("ana"),
            [&](ReviewService &s) { return s.loadReview(owner, std::nullopt); },
            R::signInRequired },
        { "owner through a team", kReviewOwner,
            [&](ReviewService &s) { return s.loadReview(member, std::nullopt); }, R::invalidInput },
        { "member without a team", kReviewMember,
            [&](ReviewService &s) { return s.loadReview(owner, std::nullopt); }, R::invalidInput },
        { "member registers", kReviewMember,
            [&](ReviewService &s) { return s.registerReviewContext(member, { reviewContext() }); },
            R::permissionDenied },
        { "a capture registered twice", kReviewOwner,
            [&](ReviewService &s) {
                // Both entries are identical, so even a harmless repetition is refused.
                return s.registerReviewContext(owner, { reviewContext(), reviewContext() });
            },
            R::invalidInput },
        { "a layer the capture does not allow", kReviewMember,
            [&](ReviewService &s) {
                // reviewContext lists "layer-a" alone.
                return s.addComment(member, QStringLiteral("x"), reviewContext(), kCommentId,
                    QStringLiteral("layer-b"));
            },
            R::invalidInput },
        { "an empty body", kReviewMember,
            [&](ReviewService &s) {
                // The string is not empty as given; it becomes empty once trimmed.
                return s.addComment(member, QStringLiteral(" \n"), reviewContext(), kCommentId,
                    QStringLiteral("layer-a"));
            },
            R::invalidInput },
        { "a comment id that is no UUID", kReviewMember,
            [&](ReviewService &s) {
                return s.addComment(member, QStringLiteral("x"), reviewContext(),
                    QStringLiteral("c1"), QStringLiteral("layer-a"));
            },
            R::invalidInput },
        { "another's comment updated", kReviewMember,
            [&](ReviewService &s) {
                return s.updateComment(member, ownersComment, QStringLiteral("x"), std::nullopt);
            },
            R::permissionDenied },
        { "another's comment withdrawn", kReviewMember,
            [&](ReviewService &s) { return s.withdrawComment(member, ownersComment); },
            R::permissionDenied },
        { "a withdrawn comment updated", kReviewMember,
            [&](ReviewService &s) {
                // The author is the acting account, so the ownership rule is met and the status
                // decides: conflict instead of permissionDenied.
                return s.updateComment(member,
                    comment(member, kReviewMember,
                        [](ReviewCommentFields &f) { f.status = ReviewCommentStatus::withdrawn; }),
                    QStringLiteral("x"), std::nullopt);
            },
            R::conflict },
        { "a comment at the last version", kReviewMember,
            [&](ReviewService &s) {
                return s.withdrawComment(
                    member, comment(member, kReviewMember, [](ReviewCommentFields &f) {
                        // An accepted change must come back one version higher. The largest qint64
                        // has no successor, so the withdrawal is refused before sending instead of
                        // overflowing.
                        f.version = std::numeric_limits<qint64>::max();
                    }));
            },
            R::conflict },
        { "a row of another project", kReviewMember,
            [&](ReviewService &s) { return s.withdrawComment(otherProject, membersComment); },
            R::invalidInput },
        { "another's request withdrawn", kReviewMember,
            [&](ReviewService &s) {
                return s.transitionMissingMeasurement(member, request(member, kReviewOwner),
                    ReviewRequestAction::withdraw, QString());
            },
            R::permissionDenied },
        { "a resolved request withdrawn", kReviewMember,
            [&](ReviewService &s) {
                return s.transitionMissingMeasurement(member,
                    request(member, kReviewMember,
                        [](MissingMeasurementRequestFields &f) {
                            f.status = ReviewRequestStatus::resolved;
                        }),
                    ReviewRequestAction::withdraw, QString());
            },
            R::conflict },
        { "a resolution that changes", kReviewMember,
            [&](ReviewService &s) {
                // The request was built without a resolution, so withdrawing it with "urejeno"
                // would alter that text. The same action with an empty resolution is sent, as
                // ChangesAnswerTheRowOneVersionOn shows.
                return s.transitionMissingMeasurement(member, request(member, kReviewMember),
                    ReviewRequestAction::withdraw, QStringLiteral("urejeno"));
            },
            R::invalidInput },
        { "a withdrawn line moved", kReviewMember,
            [&](ReviewService &s) {
                return s.updateMissingGeometry(member,
                    request(member, kReviewMember,
                        [](MissingMeasurementRequestFields &f) {
                            f.status = ReviewRequestStatus::withdrawn;
                        }),
                    line);
            },
            R::conflict },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(c.account);
        // The call is evaluated before reviewCallFailure enters its try block, so a refusal must
        // arrive through the returned future. An exception thrown directly by the method would
        // escape to the test.
        EXPECT_EQ(reviewCallFailure(c.call(*fixture.service)), c.failure) << c.what;
        EXPECT_TRUE(fixture.calls->isEmpty()) << c.what;
    }

    // Who may move a line is the backend's to decide: another's open or resolved line is sent.
    for (const ReviewRequestStatus status :
        { ReviewRequestStatus::open, ReviewRequestStatus::resolved }) {
        ReviewServiceFixture fixture(kReviewMember);
        // No answer is set and the future is dropped: only the sending matters. The call is
        // recorded before the method returns, so the list can be read at once.
        fixture.service->updateMissingGeometry(member,
            request(member, kReviewOwner,
                [&](MissingMeasurementRequestFields &f) {
                    f.status = status;
                    f.resolution =
                        status == ReviewRequestStatus::open ? QString() : QStringLiteral("ok");
                }),
            line);
        // ASSERT stops here if nothing was sent, since first() needs a list that is not empty.
        ASSERT_EQ(fixture.calls->size(), 1);
        EXPECT_EQ(fixture.calls->first().name, u"korvane_review_update_missing_geometry");
    }
}

// Registering sends the captures and expects the same set back, with the same photos and no rows.
// A set of another size is invalidData, while the right capture with another photo is a pin
// mismatch.
TEST(ReviewService, RegistrationRepliesMustHoldExactlyThePins)
{
    const ReviewScope scope = reviewOwnerScope();
    const QList<ReviewCaptureContext> sent{ reviewContext() };
    struct Case
    {
        const char *what;
        Json reply;
        std::optional<ReviewFailure> failure;
    };
    Json notRegistered = reviewReply(scope, kReviewOwner, {});
    // Differs from the good reply twice: the flag is false and the list of contexts is empty. The
    // expected result is a pin mismatch, not the invalidData given for a surplus context.
    notRegistered["context_registered"] = false;
    const std::vector<Case> cases{
        { "the pins", reviewReply(scope, kReviewOwner, sent), std::nullopt },
        { "one context more",
            reviewReply(
                scope, kReviewOwner, { reviewContext(), reviewContext(QStringLiteral("cap-2")) }),
            R::invalidData },
        { "another photo",
            reviewReply(
                scope, kReviewOwner, { reviewContext(QStringLiteral("cap-1"), kOtherPhotoSha) }),
            R::contextPinMismatch },
        { "not registered", notRegistered, R::contextPinMismatch },
        { "a row", reviewReply(scope, kReviewOwner, sent, {}, { comment(scope, kReviewOwner) }),
            R::invalidData },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewOwner);
        fixture.answerWith(c.reply);
        EXPECT_EQ(reviewCallFailure(fixture.service->registerReviewContext(scope, sent)), c.failure)
            << c.what;
        ASSERT_EQ(fixture.calls->size(), 1);
        const Json parameters = fixture.calls->first().parameters;
        // The whole object is compared, so one more key would fail. Unlike a load, this call does
        // not send the scope's full set of parameters.
        EXPECT_EQ(parameters,
            (Json{ { "p_project_id", "hisa" }, { "p_revision_key", kPhotoSha.toStdString() },
                { "p_captures", Json::array({ reviewContext().toJson() }) } }));
    }
}

// The reply to an add must hold the written comment and nothing else. Each failing case is a valid
// snapshot that an ordinary load could return, so the check has to compare it with what was sent.
TEST(ReviewService, AnAddedCommentMustBeExactlyTheOneWritten)
{
    const ReviewScope scope = reviewMemberScope();
    const auto replyWith = [&](const QList<ReviewComment> &comments,
                               const QList<MissingMeasurementRequest> &requests = {}) {
        return reviewReply(scope, kReviewMember, { reviewContext() }, requests, comments);
    };
    struct Case
    {
        const char *what;
        Json reply;
        std::optional<ReviewFailure> failure;
    };
    const std::vector<Case> cases{
        { "the comment", replyWith({ addedComment() }), std::nullopt },
        { "another body", replyWith({ addedComment([](ReviewCommentFields &f) {
             f.body = QStringLiteral("Drugo");
         }) }),
            R::invalidData },
        { "another layer", replyWith({ addedComment([](ReviewCommentFields &f) {
             // A layer id other than the "layer-a" that was sent, so the reply describes a comment
             // in another place.
             f.layerId = QString::fromLatin1(kReviewLayerId);
         }) }),
            R::invalidData },
        { "another author",
            replyWith({ addedComment([](ReviewCommentFields &f) { f.authorId = kReviewOwner; }) }),
            R::invalidData },
        { "a second row", replyWith({ addedComment(), addedComment([](ReviewCommentFields &f) {
                                         f.id =
                                             QStringLiteral("00000000-0000-4000-8000-0000000000c2");
                                     }) }),
            R::invalidData },
        { "a request beside it", replyWith({ addedComment() }, { request(scope, kReviewMember) }),
            R::invalidData },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewMember);
        fixture.answerWith(c.reply);
        EXPECT_EQ(reviewCallFailure(addMemberComment(*fixture.service)), c.failure) << c.what;
    }

    // A separate run checks the parameters: the scope's own, plus five that describe the comment.
    ReviewServiceFixture fixture(kReviewMember);
    fixture.answerWith(replyWith({ addedComment() }));
    await(addMemberComment(*fixture.service));
    Json expected = scope.toRpcParameters();
    expected["p_comment_id"] = kCommentId.toStdString();
    expected["p_capture_id"] = "cap-1";
    expected["p_layer_id"] = "layer-a";
    expected["p_source_sha256"] = kPhotoSha.toStdString();
    // The body goes out trimmed: "  Manjka mera \n" was passed in.
    expected["p_body"] = "Manjka mera";
    EXPECT_EQ(fixture.calls->first().name, u"korvane_review_add_comment");
    EXPECT_EQ(fixture.calls->first().parameters, expected);
}

// A change must answer with the row that was sent, one version on, with the requested change and
// no other. The reply builders below make that successor from the original row, and each case then
// applies its own alteration.
TEST(ReviewService, ChangesAnswerTheRowOneVersionOn)
{
    const ReviewScope scope = reviewMemberScope();
    const ReviewComment mine = comment(scope, kReviewMember);
    const MissingMeasurementRequest line = request(scope, kReviewMember);
    const ReviewLineGeometry moved(ReviewPoint(0.5, 0.5), ReviewPoint(0.7, 0.7));
    const auto later = [](Instant time) {
        // One microsecond is enough to make the new time later than the old one.
        return Instant{ time.microsecondsSinceEpoch + 1, true };
    };
    const auto commentReply = [&](const std::function<void(ReviewCommentFields &)> &change) {
        ReviewCommentFields f = mine.fields();
        // The sent row has version 1, so the reply has 2. `change` runs after this and may raise
        // it again: the "two versions on" case ends at 1 + 1 + 1 = 3.
        f.version += 1;
        f.updatedAt = later(f.updatedAt);
        change(f);
        return reviewReply(scope, kReviewMember, { reviewContext() }, {}, { ReviewComment(f) });
    };
    const auto requestReply =
        [&](const std::function<void(MissingMeasurementRequestFields &)> &change) {
            MissingMeasurementRequestFields f = line.fields();
            f.version += 1;
            f.updatedAt = later(f.updatedAt);
            change(f);
            return reviewReply(
                scope, kReviewMember, { reviewContext() }, { MissingMeasurementRequest(f) });
        };
    const auto edited = [](ReviewCommentFields &f) { f.body = QStringLiteral("Nova"); };
    const auto withdrawn = [](ReviewCommentFields &f) {
        f.status = ReviewCommentStatus::withdrawn;
    };
    const auto movedLine = [&](MissingMeasurementRequestFields &f) { f.geometry = moved; };
    const auto withdrawnLine = [](MissingMeasurementRequestFields &f) {
        f.status = ReviewRequestStatus::withdrawn;
    };
    const auto update = [&](ReviewService &s) {
        // The blanks are there to be trimmed: the accepted reply holds "Nova".
        return s.updateComment(scope, mine, QStringLiteral(" Nova "), std::nullopt);
    };
    const auto withdraw = [&](ReviewService &s) { return s.withdrawComment(scope, mine); };
    const auto move = [&](ReviewService &s) { return s.updateMissingGeometry(scope, line, moved); };
    const auto transition = [&](ReviewService &s) {
        return s.transitionMissingMeasurement(
            scope, line, ReviewRequestAction::withdraw, QString());
    };
    struct Case
    {
        const char *what;
        std::function<QFuture<ReviewSnapshot>(ReviewService &)> call;
        Json reply;
        std::optional<ReviewFailure> failure;
    };
    const std::vector<Case> cases{
        { "update", update, commentReply(edited), std::nullopt },
        { "update, two versions on", update, commentReply([&](ReviewCommentFields &f) {
             edited(f);
             f.version += 1;
         }),
            R::invalidData },
        { "update, time gone back", update, commentReply([&](ReviewCommentFields &f) {
             edited(f);
             f.updatedAt = f.createdAt;
             f.createdAt = Instant{ f.createdAt.microsecondsSinceEpoch - 5, true };
         }),
            R::invalidData },
        { "update, old body", update, commentReply([](ReviewCommentFields &) {}), R::invalidData },
        { "withdraw", withdraw, commentReply(withdrawn), std::nullopt },
        { "withdraw, still active", withdraw, commentReply([](ReviewCommentFields &) {}),
            R::invalidData },
        { "move", move, requestReply(movedLine), std::nullopt },
        { "move, other status", move, requestReply([&](MissingMeasurementRequestFields &f) {
             movedLine(f);
             f.status = ReviewRequestStatus::adopted;
         }),
            R::invalidData },
        { "withdraw a line", transition, requestReply(withdrawnLine), std::nullopt },
        { "withdraw a line, moved too", transition,
            requestReply([&](MissingMeasurementRequestFields &f) {
                withdrawnLine(f);
                movedLine(f);
            }),
            R::invalidData },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewMember);
        fixture.answerWith(c.reply);
        EXPECT_EQ(reviewCallFailure(c.call(*fixture.service)), c.failure) << c.what;
        ASSERT_EQ(fixture.calls->size(), 1);
        // The expected version is that of the row the caller holds, 1, not the 2 that the reply
        // will carry.
        EXPECT_EQ(fixture.calls->first().parameters["p_expected_version"], 1) << c.what;
    }

    ReviewServiceFixture fixture(kReviewMember);
    // With no answer set the call stays pending; its parameters are recorded all the same.
    transition(*fixture.service);
    EXPECT_EQ(fixture.calls->first().parameters["p_action"], "withdraw");
    // The null QString passed in goes out as an empty string, not as a JSON null.
    EXPECT_EQ(fixture.calls->first().parameters["p_resolution"], "");
    EXPECT_EQ(fixture.calls->first().parameters["p_request_id"], line.id().toStdString());
}

// A transport error that is no ReviewException means different things by kind of call. A load
// changes nothing, so it is merely unavailable. A write that timed out may have been carried out,
// so its result is uncertain. A ReviewException keeps its kind in both.
TEST(ReviewService, FailuresOfTheTransportByKindOfCall)
{
    struct Case
    {
        const char *what;
        std::exception_ptr error;
        ReviewFailure load;
        ReviewFailure write;
    };
    const std::vector<Case> cases{
        { "time-out", std::make_exception_ptr(std::runtime_error("time-out")), R::unavailable,
            R::uncertain },
        { "rate limit", std::make_exception_ptr(ReviewException(R::rateLimited)), R::rateLimited,
            R::rateLimited },
        { "refused", std::make_exception_ptr(ReviewException(R::permissionDenied)),
            R::permissionDenied, R::permissionDenied },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewMember);
        // The explicit return type is needed: the body only throws, so the deduced type would be
        // void, which does not fit `answer`. The fake transport catches the exception and fails
        // the reply with it.
        fixture.transport->answer = [&](const SentReviewCall &) -> Json {
            std::rethrow_exception(c.error);
        };
        EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(reviewMemberScope(), std::nullopt)),
            c.load)
            << c.what;
        EXPECT_EQ(reviewCallFailure(addMemberComment(*fixture.service)), c.write) << c.what;
    }
}

// A reply counts only if the account it was asked for has stayed in place throughout. Every reply
// that arrives after such a change is valid, so the expected failure cannot come from its content.
TEST(ReviewService, AnAccountChangeDuringACallEndsItAsAccountChanged)
{
    const ReviewScope scope = reviewMemberScope();
    const Json valid = reviewReply(scope, kReviewMember, { reviewContext() });
    struct Case
    {
        const char *what;
        std::function<void(ReviewServiceFixture &)> meanwhile;
    };
    const std::vector<Case> cases{
        { "signed out", [](ReviewServiceFixture &f) { f.account.reset(); } },
        { "signed out and in again",
            [](ReviewServiceFixture &f) {
                // The opposite case: `account` is the same before and after, so comparing ids
                // would find nothing. Only the events show that there was a break.
                Q_EMIT f.accountSource.accountIdChanged(std::nullopt);
                Q_EMIT f.accountSource.accountIdChanged(f.account);
            } },
        { "disposed", [](ReviewServiceFixture &f) { f.service->dispose(); } },
    };
    for (const Case &c : cases) {
        ReviewServiceFixture fixture(kReviewMember);
        // No answer is set, which keeps the call pending while the account changes.
        const QFuture<ReviewSnapshot> load = fixture.service->loadReview(scope, std::nullopt);
        c.meanwhile(fixture);
        fixture.calls->first().reply.resolve(valid);
        EXPECT_EQ(reviewCallFailure(load), R::accountChanged) << c.what;
    }

    // One call's pin failure ends the others under way.
    ReviewServiceFixture fixture(kReviewMember);
    // The order of these two calls fixes their places in the list: 0 is the load, 1 is the added
    // comment.
    const QFuture<ReviewSnapshot> load = fixture.service->loadReview(scope, std::nullopt);
    const QFuture<ReviewSnapshot> add = addMemberComment(*fixture.service);
    fixture.calls->at(1).reply.resolve(reviewReply(
        scope, kReviewMember, { reviewContext(QStringLiteral("cap-1"), kOtherPhotoSha) }));
    // This waits for the pin failure before the load is resolved. Resolving the load first would
    // let it finish before the failure could end it.
    EXPECT_EQ(reviewCallFailure(add), R::contextPinMismatch);
    fixture.calls->at(0).reply.resolve(valid);
    // The account never changed here; a load ended by another call's pin failure reports the same
    // kind.
    EXPECT_EQ(reviewCallFailure(load), R::accountChanged);
    // A later call runs under the new epoch.
    fixture.answerWith(valid);
    // The failure ends the calls under way but not the service: the same scope and reply now
    // succeed.
    EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(scope, std::nullopt)), std::nullopt);
}

// Account events are passed on until dispose, after which the service acts as if signed out and
// sends nothing.
TEST(ReviewService, AccountEventsAndDispose)
{
    ReviewServiceFixture fixture(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    // The id was given in capitals and comes back in lower case, equal to kReviewMember.
    EXPECT_EQ(fixture.service->currentAccountId(), kReviewMember);
    QList<std::optional<QString>> heard;
    QObject::connect(&fixture.service->accountIds(), &ReviewAccountEvents::accountIdChanged,
        [&](const std::optional<QString> &id) { heard.append(id); });
    // The value is cleared before the event, so a listener that reads the account during the event
    // finds the two in agreement.
    fixture.account.reset();
    Q_EMIT fixture.accountSource.accountIdChanged(std::nullopt);
    EXPECT_EQ(heard, (QList<std::optional<QString>>{ std::nullopt }));

    // The account is set again first, so the nullopt below can only be due to dispose. The second
    // dispose must do no harm.
    fixture.account = kReviewMember;
    fixture.service->dispose();
    fixture.service->dispose();
    EXPECT_EQ(fixture.service->currentAccountId(), std::nullopt);
    // This call starts after dispose, so it fails as signed out; a call already under way would
    // end as accountChanged.
    EXPECT_EQ(reviewCallFailure(fixture.service->loadReview(reviewMemberScope(), std::nullopt)),
        R::signInRequired);
    Q_EMIT fixture.accountSource.accountIdChanged(kReviewMember);
    EXPECT_EQ(heard.size(), 1) << "no events after dispose";
    // The load after dispose was refused before it reached the transport.
    EXPECT_TRUE(fixture.calls->isEmpty());
}

} // namespace korvane::review_service_test
