/*
 * Checks which review comments and measurement requests of a capture are shown, which sketch lines
 * give way to them, and when an export gets a painter. The two visibility tests join one fixed
 * capture with a snapshot built for the test and compare the last character of the ids that
 * remain. The requests that pass the filter are then handed to the question of hidden lines, so
 * that step depends on the first. The export test paints on an image and looks for changed pixels.
 */
#include "workspace/review_hooks/review_visibility.h"

#include "workspace/review_hooks/review_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

// A capture with a shown layer "walls" and a hidden layer "pipes", and the lines two requests
// became: "review-request-…1001" measured, "review-request-…1002" not yet.
KorvaneCapture reviewedCapture()
{
    KorvaneCapture capture = reviewCapture(u"cap"_s).capture;
    SketchLayer walls = defaultSketchLayer();
    walls.id = u"walls"_s;
    SketchLayer pipes = defaultSketchLayer();
    pipes.id = u"pipes"_s;
    pipes.isVisible = false;
    capture.document.layers = { walls, pipes };
    MeasurementLine measured;
    // The id computed from the request ties this line to it. The 900 mm value makes it measured;
    // `pending` below differs in having no value.
    measured.id = reviewRequestLineId(requestOn(u"1"_s, u"cap"_s));
    measured.layerId = u"walls"_s;
    measured.valueMm = 900;
    MeasurementLine pending;
    pending.id = reviewRequestLineId(requestOn(u"2"_s, u"cap"_s));
    pending.layerId = u"walls"_s;
    capture.document.lines = { measured, pending };
    return capture;
}

ReviewSnapshot snapshotWith(
    QList<ReviewComment> comments, QList<MissingMeasurementRequest> requests)
{
    ReviewSnapshotFields fields;
    fields.scope = ownerScope();
    fields.actorId = kOwner;
    fields.canResolve = true; // the owner's own view
    // "other" is a known capture too, so its comment and request are left out for their place
    // alone.
    fields.contexts = { ReviewCaptureContext(u"cap"_s, { u"walls"_s, u"pipes"_s }, kSha),
        ReviewCaptureContext(u"other"_s, { u"walls"_s }, kSha) };
    fields.comments = std::move(comments);
    fields.requests = std::move(requests);
    return ReviewSnapshot(fields);
}

QStringList commentIds(const QList<ReviewComment> &comments)
{
    QStringList ids;
    for (const ReviewComment &comment : comments) {
        ids.append(comment.id().right(1));
    }
    return ids;
}

TEST(ReviewVisibility, CommentsOnHiddenLayersAreLeftOutButTheReviewLayerStays)
{
    const QString review = QString::fromLatin1(kReviewLayerId);
    const ReviewSnapshot snapshot =
        snapshotWith({ commentOn(u"1"_s, u"cap"_s, review), commentOn(u"2"_s, u"cap"_s, u"walls"_s),
                         commentOn(u"3"_s, u"cap"_s, u"pipes"_s),
                         commentOn(u"4"_s, u"cap"_s, u"walls"_s, ReviewCommentStatus::withdrawn),
                         commentOn(u"5"_s, u"other"_s, u"walls"_s) },
            {});
    // Comment 3 lies on a hidden layer, 4 is withdrawn and 5 is on another capture, so no case
    // lists them. The default display `{}` must give the review layer alone.
    const QList<std::tuple<const char *, ReviewCommentDisplay, QStringList>> cases = {
        { "every layer", { true, true, review }, { u"1"_s, u"2"_s } },
        { "the review layer", {}, { u"1"_s } },
        { "one layer", { true, false, u"walls"_s }, { u"2"_s } },
        { "a hidden chosen layer", { true, false, u"pipes"_s }, {} },
        { "display off", { false, true, review }, {} },
    };
    for (const auto &[name, display, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(
            commentIds(visibleReviewComments(reviewedCapture(), snapshot, display)), expected);
    }
    EXPECT_TRUE(visibleReviewComments(reviewedCapture(), std::nullopt, {}).isEmpty());
}

TEST(ReviewVisibility, AMeasuredAdoptedRequestDisappearsAndAnUnmeasuredOneHidesItsLine)
{
    const ReviewSnapshot snapshot = snapshotWith({},
        { requestOn(u"1"_s, u"cap"_s), requestOn(u"2"_s, u"cap"_s),
            requestOn(u"3"_s, u"cap"_s, ReviewRequestStatus::withdrawn),
            requestOn(u"4"_s, u"cap"_s, ReviewRequestStatus::resolved),
            requestOn(u"5"_s, u"other"_s) });
    const KorvaneCapture capture = reviewedCapture();
    const QList<MissingMeasurementRequest> shown = visibleReviewRequests(capture, snapshot);
    QStringList ids;
    for (const MissingMeasurementRequest &request : shown) {
        ids.append(request.id().right(1));
    }
    // Request 1 goes because its line has a value, 3 is withdrawn and 5 is elsewhere. Request 2
    // stays, its line being unmeasured, and so does 4, resolved and without a line here.
    EXPECT_EQ(ids, (QStringList{ u"2"_s, u"4"_s }));
    // Ids that were already hidden are kept, and the line of request 2 joins them.
    EXPECT_EQ(reviewHiddenLineIds(capture, { u"mine"_s }, shown),
        (QSet<QString>{ u"mine"_s, reviewRequestLineId(requestOn(u"2"_s, u"cap"_s)) }));
}

TEST(ReviewVisibility, AnExportWithoutCommentsOrRequestsGetsNoPainter)
{
    EXPECT_FALSE(reviewExportPainter({}, {}));
    const ReviewExportPainter painter = reviewExportPainter({}, { requestOn(u"1"_s, u"cap"_s) });
    ASSERT_TRUE(painter);
    QImage blank(400, 300, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    // The copy shares its pixels with `blank` until painting detaches it, so `blank` stays white.
    QImage image = blank;
    QPainter canvas(&image);
    painter(canvas, QSizeF(400, 300));
    canvas.end();
    EXPECT_NE(image, blank); // the request is drawn
}

} // namespace
} // namespace korvane
