/*
 * Checks what the pointer hits on the canvas, from bare geometry up to whole sketch and review
 * elements. The small builders turn thousandths into normalized points and assemble documents and
 * requests; the tests then probe them with points in source units, together with the source size
 * and a view scale. Tolerances are screen distances, so the same probe can hit at scale 1 and miss
 * at scale 2. Most probes sit just inside or just outside a limit, or where two elements compete,
 * so a changed tolerance or order of preference shows up as a different index or an empty result.
 */
#include "canvas/canvas_hit_test.h"

#include "model/measurement_document.h"
#include "review/review_overlay_layout.h"
#include "review/review_rows.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A 1000 by 1000 source frame, so normalized points read as thousandths.
const QSizeF kSource(1000, 1000);
const QString kOwner = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kSha = QString(64, QLatin1Char('a'));

// Undoes the scaling by kSource: at(100, 200) is the normalized point (0.1, 0.2), which a probe at
// QPointF(100, 200) meets exactly.
NormalizedPoint at(double x, double y)
{
    return NormalizedPoint{ x / 1000, y / 1000 };
}

// Leaves both anchors unset. A test that wants an aligned measurement, with extension lines, sets
// korvaneStartAnchor and korvaneEndAnchor afterwards.
MeasurementLine lineBetween(const QString &id, QPointF a, QPointF b, const QString &layerId)
{
    MeasurementLine line;
    line.id = id;
    line.start = at(a.x(), a.y());
    line.end = at(b.x(), b.y());
    line.layerId = layerId;
    return line;
}

MeasurementDocument emptyDocument()
{
    return MeasurementDocument::createEmpty(QStringLiteral("cap-1"), Instant::now());
}

// Each request gets the same id, so tests tell requests apart by their index in the list. The
// resolution stays empty except for the resolved request, which passes its text.
MissingMeasurementRequest requestBetween(
    ReviewPoint a, ReviewPoint b, ReviewRequestStatus status, const QString &resolution = {})
{
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
    f.scope = ReviewScope(kOwner, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(a, b);
    f.status = status;
    f.resolution = resolution;
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    return MissingMeasurementRequest(f);
}

} // namespace

TEST(CanvasHitTest, DistanceToSegment)
{
    struct Case
    {
        QPointF point, a, b;
        double distance;
    };
    // The second and third points form 3-4-5 triangles with the nearer end, hence 5; measured to
    // the endless line through the segment they would give 4. The last segment has no direction to
    // project on, so the distance is taken to its single point.
    const Case cases[] = {
        { { 5, 3 }, { 0, 0 }, { 10, 0 }, 3 }, // over the middle
        { { -3, 4 }, { 0, 0 }, { 10, 0 }, 5 }, // before the start: to the start
        { { 13, 4 }, { 0, 0 }, { 10, 0 }, 5 }, // past the end: to the end
        { { 3, 4 }, { 0, 0 }, { 0, 0 }, 5 }, // a point segment
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point.x());
        EXPECT_NEAR(distanceToSegment(c.point, c.a, c.b), c.distance, 1e-12);
    }
}

TEST(CanvasHitTest, ExtensionLinesBelongToTheLine)
{
    MeasurementLine line = lineBetween(QStringLiteral("l"), { 100, 200 }, { 500, 200 }, {});
    // Without anchors the nearest part is the line's own start at (100, 200), 80 units below the
    // probe.
    EXPECT_NEAR(distanceToLineGeometry(QPointF(100, 120), line, kSource), 80, 1e-9);
    line.korvaneStartAnchor = at(100, 100);
    line.korvaneEndAnchor = at(500, 100);
    EXPECT_NEAR(distanceToLineGeometry(QPointF(103, 120), line, kSource), 3, 1e-9);
}

TEST(CanvasHitTest, PointInPolygonUsesTheEvenOddRule)
{
    // A U: two arms joined at the bottom, open at the top between x 40 and 60.
    const std::vector<QPointF> u = { { 0, 0 }, { 40, 0 }, { 40, 60 }, { 60, 60 }, { 60, 0 },
        { 100, 0 }, { 100, 100 }, { 0, 100 } };
    // Going right from a probe and counting crossed edges shows the rule. From (20, 50) the edges
    // at 40, 60 and 100 are crossed, an odd number, so it is inside; from (50, 30) those at 60 and
    // 100, an even number, so it is outside.
    EXPECT_TRUE(pointInPolygon({ 20, 50 }, u)); // in an arm
    EXPECT_FALSE(pointInPolygon({ 50, 30 }, u)); // in the notch
    EXPECT_TRUE(pointInPolygon({ 50, 80 }, u)); // in the base
    EXPECT_FALSE(pointInPolygon({ 150, 50 }, u));
    // A polygon without points contains nothing and must not be read out of range.
    EXPECT_FALSE(pointInPolygon({ 1, 1 }, {}));
}

TEST(CanvasHitTest, EditHitPrefersEndsThenTopmostLinesThenMarkersNotesAreas)
{
    MeasurementDocument document = emptyDocument();
    const QString layer = document.activeLayerId;
    // An aligned measurement: its start handle is the anchor at (100, 100), not (100, 140).
    MeasurementLine aligned = lineBetween(QStringLiteral("a"), { 100, 140 }, { 400, 140 }, layer);
    aligned.korvaneStartAnchor = at(100, 100);
    aligned.korvaneEndAnchor = at(400, 100);
    // A later line whose body passes 10 units from the aligned line's end anchor.
    const MeasurementLine crossing =
        lineBetween(QStringLiteral("b"), { 390, 0 }, { 390, 300 }, layer);
    // The position in this list is the index the cases expect: 0 for the aligned line, 1 for the
    // crossing one. It also sets the stacking, the later line being on top.
    document.lines = { aligned, crossing };
    SketchMarker marker;
    marker.id = QStringLiteral("m");
    marker.position = at(700, 700);
    marker.layerId = layer;
    document.markers = { marker };
    SketchTextNote note;
    note.id = QStringLiteral("t");
    note.position = at(700, 500);
    note.text = QStringLiteral("okno");
    note.layerId = layer;
    document.textNotes = { note };
    SketchArea area;
    area.id = QStringLiteral("r");
    area.points = { at(600, 800), at(900, 800), at(900, 950), at(600, 950) };
    area.layerId = layer;
    document.areas = { area };

    using Kind = SketchElementKind;
    struct Case
    {
        const char *name;
        QPointF point;
        double scale;
        std::optional<ViewerEditDragTarget> expected;
    };
    const Case cases[] = {
        { "start anchor within 20.25", { 100, 120 }, 1, { { { Kind::line, 0 }, true, {} } } },
        { "the line's own start is not a handle", { 100, 141 }, 1,
            { { { Kind::line, 0 }, {}, {} } } },
        { "a later line's body beats an earlier end", { 400, 100 }, 1,
            { { { Kind::line, 1 }, {}, {} } } },
        { "body within 15", { 250, 154 }, 1, { { { Kind::line, 0 }, {}, {} } } },
        { "body tolerance halves at scale 2", { 250, 154 }, 2, std::nullopt },
        { "marker within 27", { 726, 700 }, 1, { { { Kind::marker, 0 }, {}, {} } } },
        { "note within 33", { 732, 500 }, 1, { { { Kind::text, 0 }, {}, {} } } },
        { "area vertex", { 612, 812 }, 1, { { { Kind::area, 0 }, {}, 0 } } },
        { "inside the area", { 750, 900 }, 1, { { { Kind::area, 0 }, {}, {} } } },
        { "nothing", { 50, 900 }, 1, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editHitAt(document, document, c.point, kSource, c.scale), c.expected);
    }

    // Layers are those of the shown document: hidden there, nothing is grabbed.
    MeasurementDocument shown = document;
    shown.layers.front().isVisible = false;
    EXPECT_EQ(editHitAt(document, shown, QPointF(250, 140), kSource, 1), std::nullopt);
}

TEST(CanvasHitTest, NearestLineWithinAToleranceOfFourteenScreenUnits)
{
    MeasurementDocument document = emptyDocument();
    const QString layer = document.activeLayerId;
    document.lines = { lineBetween(QStringLiteral("above"), { 0, 490 }, { 1000, 490 }, layer),
        lineBetween(QStringLiteral("below"), { 0, 510 }, { 1000, 510 }, layer),
        lineBetween(QStringLiteral("far"), { 0, 800 }, { 1000, 800 }, layer) };
    struct Case
    {
        double y, scale;
        std::optional<int> expected;
    };
    // The limit is inclusive: 807 is exactly 14 / 2 = 7 units from the line at 800, and 828 is
    // exactly 14 / 0.5 = 28. At y = 500 the first two lines are both 10 units away, so a later
    // line must be strictly nearer to replace an earlier one.
    const Case cases[] = {
        { 500, 1, 0 }, // equally near: the earlier line
        { 507, 1, 1 },
        { 807, 2, 2 }, // 7 source units at scale 2
        { 808, 2, std::nullopt }, // 8 > 14 / 2
        { 828, 0.5, 2 }, // 28 at scale 0.5
        { 829, 0.5, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(nearestLineAt(document, {}, QPointF(300, c.y), kSource, c.scale), c.expected);
    }
    // Lines whose ids are listed are skipped, but the result still counts in the full list:
    // "below" stays 1 although "above" is left out.
    EXPECT_EQ(
        nearestLineAt(document, { QStringLiteral("above") }, QPointF(300, 500), kSource, 1), 1);
}

TEST(CanvasHitTest, RequestGrabsAndMoves)
{
    const auto open =
        requestBetween(ReviewPoint(0.6, 0.5), ReviewPoint(0.9, 0.5), ReviewRequestStatus::open);
    const auto resolved = requestBetween(ReviewPoint(0.1, 0.2), ReviewPoint(0.3, 0.2),
        ReviewRequestStatus::resolved, QStringLiteral("Izmerjeno: 120 cm"));
    const QList<MissingMeasurementRequest> requests = { open, resolved };
    // The first number is the request's index; the second says what is held: 0 the whole line, 1
    // its start, 2 its end. Both end probes are about 11 units from an end and also within reach
    // of the body, so ends take precedence.
    EXPECT_EQ(requestGrabAt(requests, false, QPointF(610, 505), kSource, 1), (RequestGrab{ 0, 1 }));
    EXPECT_EQ(requestGrabAt(requests, false, QPointF(890, 495), kSource, 1), (RequestGrab{ 0, 2 }));
    EXPECT_EQ(requestGrabAt(requests, false, QPointF(750, 513), kSource, 1), (RequestGrab{ 0, 0 }));
    EXPECT_EQ(requestGrabAt(requests, false, QPointF(750, 515), kSource, 1), std::nullopt);
    // A resolved request moves only for users who may edit.
    EXPECT_EQ(requestGrabAt(requests, false, QPointF(200, 200), kSource, 1), std::nullopt);
    EXPECT_EQ(requestGrabAt(requests, true, QPointF(200, 200), kSource, 1), (RequestGrab{ 1, 0 }));

    // Dragged whole against the right edge, the line stops at x = 1 and keeps its shape.
    const auto moved = movedRequestGeometry(
        open.geometry(), 0, NormalizedPoint{ 0.95, 0.6 }, ReviewPoint(0.75, 0.5));
    // The drag from (0.75, 0.5) to (0.95, 0.6) asks for a shift of 0.2 across and 0.1 down. The
    // end at 0.9 has room for 0.1 across, so both ends move by that much and the length stays 0.3.
    // The vertical shift is not cut.
    ASSERT_TRUE(moved.has_value());
    EXPECT_NEAR(moved->start().x(), 0.7, 1e-12);
    EXPECT_NEAR(moved->end().x(), 1.0, 1e-12);
    EXPECT_NEAR(moved->start().y(), 0.6, 1e-12);
    EXPECT_NEAR(moved->end().y(), 0.6, 1e-12);
    // An end moved onto the other end is not applied.
    EXPECT_FALSE(
        movedRequestGeometry(open.geometry(), 1, NormalizedPoint{ 0.9, 0.5 }, ReviewPoint(0.6, 0.5))
            .has_value());
}

TEST(CanvasHitTest, ReviewItemsUnderThePointer)
{
    const auto open =
        requestBetween(ReviewPoint(0.2, 0.5), ReviewPoint(0.6, 0.5), ReviewRequestStatus::open);
    EXPECT_TRUE(reviewRequestContains(open, QPointF(400, 514), kSource, 1));
    // The label "+" sits on the middle and reaches above the line's tolerance.
    const QRectF label = layoutViewerReviewRequestLabel(
        QPointF(200, 500), QPointF(600, 500), QStringLiteral("+"), false, 1)
                             .rect;
    EXPECT_TRUE(reviewRequestContains(open, QPointF(400, label.top() + 1), kSource, 1));
    // The point is 20 units below the line and 150 to the side of its middle, out of reach of both
    // line and label.
    EXPECT_FALSE(reviewRequestContains(open, QPointF(250, 520), kSource, 1));
    const auto withdrawn = requestBetween(
        ReviewPoint(0.2, 0.5), ReviewPoint(0.6, 0.5), ReviewRequestStatus::withdrawn);
    // The probe lies exactly on the line, so the miss is due to the withdrawn status and not to
    // distance.
    EXPECT_FALSE(reviewRequestContains(withdrawn, QPointF(400, 500), kSource, 1));

    ReviewCommentFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000c1");
    f.scope = ReviewScope(kOwner, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.layerId = QStringLiteral("l");
    f.body = QStringLiteral("Manjka višina");
    // Anchor at (100, 100), bubble from (500, 500): the leader runs down from the anchor and
    // bends towards the bubble's top-left corner.
    f.presentation =
        ReviewCommentPresentation(ReviewPoint(0.1, 0.1), ReviewPoint(0.5, 0.5), 16, 0xFFFFFFFF);
    f.authorId = kOwner;
    f.authorName = QStringLiteral("Ana");
    const ReviewComment comment(f);
    EXPECT_TRUE(reviewCommentContains(comment, QPointF(510, 510), kSource, 1)); // bubble
    // Near the anchor the leader is the vertical x = 100, so these two probes are 8 and 12 units
    // from it and enclose the tolerance.
    EXPECT_TRUE(reviewCommentContains(comment, QPointF(108, 120), kSource, 1)); // leader
    EXPECT_FALSE(reviewCommentContains(comment, QPointF(112, 120), kSource, 1));
    EXPECT_FALSE(reviewCommentContains(comment, QPointF(300, 200), kSource, 1));
    // The same point hit the bubble above. Without a presentation the comment has no place on the
    // photo and cannot be hit.
    f.presentation.reset();
    EXPECT_FALSE(reviewCommentContains(ReviewComment(f), QPointF(510, 510), kSource, 1));
}
