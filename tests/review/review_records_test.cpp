/*
 * Pins the validation rules of the review records: points, lines, presentations, comments,
 * requests, capture contexts, scopes and whole snapshots. Builders return valid field sets, a test
 * changes one detail, and constructing the record must then throw the expected kind of failure.
 * Bad values given to constructors are mostly reported as invalidInput, while the same sort of
 * damage read from JSON becomes invalidData. Rows that do not match their capture context have a
 * kind of their own, contextPinMismatch, on both routes.
 */
#include "review/review_snapshot.h"
#include "review/review_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace korvane;

namespace {

const QString kOwner = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kMember = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const QString kTeam = QStringLiteral("99999999-8888-7777-6666-555555555555");
const QString kSha = QString(64, QLatin1Char('a'));
const QString kOtherSha = QString(64, QLatin1Char('b'));
const QString kReviewLayer = QString::fromLatin1(kReviewLayerId);

// Returns the kind of the ReviewException thrown by the action. If nothing is thrown it records a
// test failure and returns a kind that no check in these tests expects. Other exception types are
// not caught here and end the test.
ReviewFailure failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ReviewException &error) {
        return error.kind();
    }
    ADD_FAILURE() << "expected a ReviewException";
    return ReviewFailure::uncertain;
}

ReviewScope ownerScope()
{
    return ReviewScope(kOwner, QStringLiteral("Project-1"), kSha);
}

// The text must be a valid timestamp, because the parsed optional is dereferenced without a check.
Instant at(const char *text)
{
    return *parseIso8601(QString::fromLatin1(text));
}

// A valid comment. The blanks around the body are there to show trimming, and the two equal times
// show that an update at the moment of creation is allowed.
ReviewCommentFields commentFields()
{
    ReviewCommentFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    f.scope = ownerScope();
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.layerId = QStringLiteral("layer-a");
    f.body = QStringLiteral("  Preveri višino  ");
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    f.createdAt = at("2024-05-01T10:00:00Z");
    f.updatedAt = at("2024-05-01T10:00:00Z");
    return f;
}

// A valid request with its status left at the default and no resolution; tests add those when they
// need them.
MissingMeasurementRequestFields requestFields()
{
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-000000000002");
    f.scope = ownerScope();
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(ReviewPoint(0.1, 0.2), ReviewPoint(0.3, 0.4));
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    f.createdAt = at("2024-05-01T10:00:00Z");
    f.updatedAt = at("2024-05-01T11:00:00Z");
    return f;
}

} // namespace

TEST(ReviewRecordsTest, CaptureContextLayerRules)
{
    // Copies of the review layer are tolerated on input and left out of layerIds(), then
    // allowedLayerIds() adds it back once at the end. The hash comes back in lower case.
    const ReviewCaptureContext context(
        QStringLiteral("cap"), { QStringLiteral("a"), kReviewLayer, kReviewLayer }, kSha.toUpper());
    EXPECT_EQ(context.layerIds(), QStringList{ QStringLiteral("a") });
    EXPECT_EQ(context.allowedLayerIds(), (QStringList{ QStringLiteral("a"), kReviewLayer }));
    EXPECT_EQ(context.sourceSha256(), kSha);

    QStringList distinct;
    // Exactly 32 ordinary layers are accepted and the 33rd is refused.
    for (int i = 0; i < 32; ++i) {
        distinct.append(QStringLiteral("l%1").arg(i));
    }
    EXPECT_NO_THROW(ReviewCaptureContext(QStringLiteral("cap"), distinct, kSha));
    EXPECT_EQ(failureOf([&] {
        ReviewCaptureContext(
            QStringLiteral("cap"), distinct + QStringList{ QStringLiteral("x") }, kSha);
    }),
        ReviewFailure::invalidInput);
    // Review layer entries are not unlimited either: 32 ordinary layers plus three copies make 35
    // entries, which is refused although repeated copies pass in a short list.
    EXPECT_EQ(failureOf([&] {
        ReviewCaptureContext(QStringLiteral("cap"),
            distinct + QStringList{ kReviewLayer, kReviewLayer, kReviewLayer }, kSha);
    }),
        ReviewFailure::invalidInput);
    // Repeating an ordinary layer is an error, unlike repeating the review layer.
    EXPECT_EQ(failureOf([&] {
        ReviewCaptureContext(
            QStringLiteral("cap"), { QStringLiteral("a"), QStringLiteral("a") }, kSha);
    }),
        ReviewFailure::invalidInput);
}

TEST(ReviewRecordsTest, CoordinatesFontSizesAndColours)
{
    EXPECT_NO_THROW(ReviewPoint(0, 1));
    // Negative zero must be stored as plain zero. The sign bit is tested because -0.0 == 0.0 would
    // hide the difference.
    EXPECT_EQ(std::signbit(ReviewPoint(-0.0, 0).x()), false);
    // Both ends of 0 to 1 are allowed, so these lie just outside, or are not finite. NaN needs its
    // own case because it compares false with both bounds.
    for (double bad :
        { 1.0000001, -0.001, std::numeric_limits<double>::infinity(), std::nan("") }) {
        EXPECT_EQ(failureOf([&] { ReviewPoint(bad, 0.5); }), ReviewFailure::invalidInput) << bad;
    }
    // A number sent as a string is not converted, and since it comes from JSON the kind is
    // invalidData.
    EXPECT_EQ(failureOf([] {
        ReviewPoint::fromJson(parseJson(std::string_view(R"({"x":"0.5","y":0})")));
    }),
        ReviewFailure::invalidData);

    EXPECT_EQ(failureOf([] { ReviewLineGeometry(ReviewPoint(0.2, 0.2), ReviewPoint(0.2, 0.2)); }),
        ReviewFailure::invalidInput);
    // A difference in one coordinate is enough to make a line.
    EXPECT_NO_THROW(ReviewLineGeometry(ReviewPoint(0.2, 0.2), ReviewPoint(0.2, 0.3)));

    const ReviewPoint p(0.5, 0.5);
    // Font sizes run from 10 to 36 with both ends included.
    EXPECT_NO_THROW(ReviewCommentPresentation(p, p, 10, 0xFFFFFFFFLL));
    EXPECT_NO_THROW(ReviewCommentPresentation(p, p, 36, 0));
    for (double size : { 9.99, 36.01 }) {
        EXPECT_EQ(failureOf([&] { ReviewCommentPresentation(p, p, size, 0); }),
            ReviewFailure::invalidInput);
    }
    // The colour is a 64-bit argument that must fit in 32 unsigned bits; these are the first
    // values above and below that range, and they must be refused rather than wrapped.
    for (qint64 color : { 0x100000000LL, -1LL }) {
        EXPECT_EQ(failureOf([&] { ReviewCommentPresentation(p, p, 12, color); }),
            ReviewFailure::invalidInput);
    }
}

TEST(ReviewRecordsTest, TimestampRules)
{
    // The offset is applied and the fraction padded: 10:00:00.5 at +02:00 becomes 08:00:00.500 in
    // UTC.
    const auto instant = ReviewValidation::timestamp(QStringLiteral("2024-05-01T10:00:00.5+02:00"));
    EXPECT_EQ(formatIso8601Utc(instant), QStringLiteral("2024-05-01T08:00:00.500Z"));
    // Each entry breaks one rule. Some are well formed but still refused, such as 30 February or
    // the last second before 1970; others differ in form, such as ten fraction digits or a blank
    // instead of "T".
    const char *rejected[] = {
        "2024-02-30T10:00:00Z",
        "1969-12-31T23:59:59Z",
        "2024-05-01T10:00:00+24:00",
        "2024-05-01T10:00:00.1234567890Z",
        "2024-05-01 10:00:00Z",
        "2024-05-01T24:00:00Z",
        "2024-05-01T10:00:60Z",
    };
    for (const char *text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failureOf([&] { ReviewValidation::timestamp(QString::fromLatin1(text)); }),
            ReviewFailure::invalidInput);
    }
}

TEST(ReviewRecordsTest, TextRules)
{
    using ReviewValidation::text;
    EXPECT_EQ(text(QStringLiteral("  body  "), 4000), QStringLiteral("body"));
    // Tabs and line feeds inside the text are kept; the carriage return disappears because it is
    // at the end.
    EXPECT_EQ(text(QStringLiteral("a\tb\nc\r"), 4000), QStringLiteral("a\tb\nc"));
    // Length is measured before trimming: 4000 letters plus two blanks is 4002, over the limit,
    // although the trimmed text would fit.
    EXPECT_EQ(failureOf([] { text(QString(4000, QLatin1Char('x')) + QStringLiteral("  "), 4000); }),
        ReviewFailure::invalidInput);
    EXPECT_EQ(failureOf([] { text(QStringLiteral("   "), 4000); }), ReviewFailure::invalidInput);
    // Control characters other than the white space accepted above are refused.
    EXPECT_EQ(
        failureOf([] { text(QStringLiteral("ring\x07"), 4000); }), ReviewFailure::invalidInput);
    // The third argument permits empty text, so a lone blank gives an empty string instead of an
    // error.
    EXPECT_EQ(text(QStringLiteral(" "), 10, true), QString());
}

TEST(ReviewRecordsTest, RowsRoundTripAndCheckTheirRules)
{
    auto fields = commentFields();
    fields.presentation =
        ReviewCommentPresentation(ReviewPoint(0.1, 0.1), ReviewPoint(0.5, 0.5), 14, 0xFF112233);
    const ReviewComment comment(fields);
    EXPECT_EQ(comment.body(), QStringLiteral("Preveri višino"));
    const Json json = comment.toJson();
    // Comparing the written text rather than the values also catches a change in key order.
    EXPECT_EQ(writeJson(ReviewComment::fromJson(json).toJson()), writeJson(json));
    // Position 1 is right after the opening brace, so owner_id must be the first key.
    EXPECT_EQ(writeJson(json).substr(0, 60).find("\"owner_id\""), 1u);

    auto earlier = commentFields();
    earlier.updatedAt = at("2024-05-01T09:59:59Z");
    // The variable needs a name: `ReviewComment(earlier);` would declare a new variable called
    // earlier instead of building a comment from the fields.
    EXPECT_EQ(failureOf([&] { ReviewComment c(earlier); }), ReviewFailure::invalidInput);

    auto open = requestFields();
    // Resolution text is refused while the request has its default status and accepted once it is
    // withdrawn, so the same fields are used for both checks.
    open.resolution = QStringLiteral("Izmerjeno: 2,40 m");
    EXPECT_EQ(failureOf([&] { MissingMeasurementRequest r(open); }), ReviewFailure::invalidInput);
    open.status = ReviewRequestStatus::withdrawn;
    const MissingMeasurementRequest request(open);
    EXPECT_EQ(MissingMeasurementRequest::fromJson(request.toJson()).resolution(), open.resolution);
    EXPECT_FALSE(allowsAction(request.status()));
    EXPECT_TRUE(allowsAction(ReviewRequestStatus::open));

    Json broken = request.toJson();
    // Status names are matched with their exact capitals.
    broken["status"] = "Withdrawn";
    EXPECT_EQ(failureOf([&] { MissingMeasurementRequest::fromJson(broken); }),
        ReviewFailure::invalidData);
}

TEST(ReviewRecordsTest, SnapshotInvariantsAndPins)
{
    const ReviewCaptureContext context(
        QStringLiteral("cap-1"), { QStringLiteral("layer-a") }, kSha);
    // The order is scope, actor, canResolve, contextRegistered, contexts, requests, comments. Here
    // the owner is the actor and no team is set.
    ReviewSnapshotFields owner{ ownerScope(), kOwner, true, true, { context },
        { MissingMeasurementRequest(requestFields()) }, { ReviewComment(commentFields()) } };
    const ReviewSnapshot snapshot(owner);
    const ReviewSnapshot reread = ReviewSnapshot::fromJson(snapshot.toJson());
    EXPECT_EQ(writeJson(reread.toJson()), writeJson(snapshot.toJson()));
    EXPECT_NO_THROW(reread.validateContextPins({ context }, true));
    EXPECT_EQ(failureOf([&] {
        // Capture and photo agree, but layer-a is missing, and that alone breaks the pin.
        reread.validateContextPins({ ReviewCaptureContext(QStringLiteral("cap-1"), {}, kSha) });
    }),
        ReviewFailure::contextPinMismatch);

    // Each change is applied to a copy of the valid owner snapshot.
    const struct
    {
        const char *name;
        std::function<void(ReviewSnapshotFields &)> change;
        ReviewFailure expected;
    } cases[] = {
        { "owner scope with team",
            [](auto &f) {
                f.scope = ReviewScope(kOwner, QStringLiteral("Project-1"), kSha, kTeam);
            },
            ReviewFailure::invalidInput },
        { "member without team",
            [](auto &f) {
                f.actorId = kMember;
                // Cleared as well so that the missing team, not the right to resolve, is what gets
                // refused.
                f.canResolve = false;
            },
            ReviewFailure::invalidInput },
        { "can resolve disagrees", [](auto &f) { f.canResolve = false; },
            ReviewFailure::invalidInput },
        { "not registered with contexts", [](auto &f) { f.contextRegistered = false; },
            ReviewFailure::invalidInput },
        { "row without context", [](auto &f) { f.contexts.clear(); },
            ReviewFailure::contextPinMismatch },
        { "row with another photo",
            [&](auto &f) {
                f.contexts = { ReviewCaptureContext(
                    QStringLiteral("cap-1"), { QStringLiteral("layer-a") }, kOtherSha) };
            },
            ReviewFailure::contextPinMismatch },
        { "row on a foreign layer",
            [&](auto &f) {
                f.contexts = { ReviewCaptureContext(
                    QStringLiteral("cap-1"), { QStringLiteral("layer-b") }, kSha) };
            },
            ReviewFailure::contextPinMismatch },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReviewSnapshotFields fields = owner;
        c.change(fields);
        EXPECT_EQ(failureOf([&] { ReviewSnapshot s(fields); }), c.expected);
        // Read from the wire, broken invariants become invalidData; pins stay pin mismatches.
        if (c.expected == ReviewFailure::contextPinMismatch) {
            // Fields that break a rule cannot be turned into a snapshot to serialise, so the valid
            // JSON is taken and its contexts are replaced.
            Json wire = snapshot.toJson();
            wire["contexts"] = Json::array();
            for (const auto &ctx : fields.contexts) {
                // On the wire a context is one row per layer. allowedLayerIds() includes the
                // review layer; without that row the reader would report invalidData before the
                // pin mismatch could show.
                for (const QString &layer : ctx.allowedLayerIds()) {
                    wire["contexts"].push_back({ { "capture_id", ctx.captureId().toStdString() },
                        { "source_sha256", ctx.sourceSha256().toStdString() },
                        { "layer_id", layer.toStdString() } });
                }
            }
            EXPECT_EQ(failureOf([&] { ReviewSnapshot::fromJson(wire); }),
                ReviewFailure::contextPinMismatch);
        }
    }
}

TEST(ReviewRecordsTest, SnapshotWireContextsNeedTheReviewLayer)
{
    Json wire = ReviewSnapshot({ ownerScope(), kOwner, true, true, {}, {}, {} }).toJson();
    // A capture that lists ordinary layers but not the review layer is malformed.
    wire["contexts"] = Json::array({ { { "capture_id", "cap-1" },
        { "source_sha256", kSha.toStdString() }, { "layer_id", "a" } } });
    EXPECT_EQ(failureOf([&] { ReviewSnapshot::fromJson(wire); }), ReviewFailure::invalidData);

    Json unregistered = ReviewSnapshot({ ownerScope(), kOwner, true, false, {}, {}, {} }).toJson();
    EXPECT_NO_THROW(ReviewSnapshot::fromJson(unregistered));
    // The review layer is present this time, so what is refused is having contexts at all while
    // unregistered.
    unregistered["contexts"] = Json::array({ { { "capture_id", "cap-1" },
        { "source_sha256", kSha.toStdString() }, { "layer_id", kReviewLayerId } } });
    EXPECT_EQ(
        failureOf([&] { ReviewSnapshot::fromJson(unregistered); }), ReviewFailure::invalidData);
}

TEST(ReviewRecordsTest, IdentitiesAreLowerCasedProjectIdsKeepCase)
{
    // Owner, team and hash are given in capitals and must come back in lower case, while the
    // project id keeps its case because it is not folded.
    const ReviewScope scope(
        kOwner.toUpper(), QStringLiteral("MyProject"), kSha.toUpper(), kTeam.toUpper());
    EXPECT_EQ(scope.ownerId(), kOwner);
    EXPECT_EQ(scope.projectId(), QStringLiteral("MyProject"));
    EXPECT_EQ(scope.teamId(), kTeam);
    // The 13 characters are the opening brace and the quoted name, so p_owner_id has to be the
    // first parameter.
    EXPECT_EQ(writeJson(scope.toRpcParameters()).substr(0, 13), "{\"p_owner_id\"");
    // A project id made of two dots is refused.
    EXPECT_EQ(failureOf([] { ReviewScope(kOwner, QStringLiteral(".."), kSha); }),
        ReviewFailure::invalidInput);
    EXPECT_EQ(ReviewException(ReviewFailure::conflict).toString(),
        QStringLiteral("Projekt ali zapis se je spremenil. Osvežite pregled."));
}
