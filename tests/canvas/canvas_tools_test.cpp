// The photo view's tools on their own, over a host that stands in for the view.
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/comment_placement_tool.h"
#include "canvas/request_move_tool.h"
#include "canvas/review_line_tool.h"
#include "canvas/viewer_canvas_inputs.h"
#include "review/review_painter.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace korvane;

namespace canvas_tools_test {
namespace {

const QString kActor = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kOther = QStringLiteral("99999999-2222-3333-4444-555555555555");
const QString kSha = QString(64, QLatin1Char('a'));

// An 800 by 400 photo at scale 1 in an 800 by 600 viewport, 100 units down: the normalized
// point (x, y) lies at the viewport point (800 x, 400 y + 100).
struct FakeToolHost : CanvasToolHost
{
    // Public and changed in place by the tests. The tools get a reference to it through inputs(),
    // so a callback replaced here is what they read next; they are told of a change only when a
    // test calls inputsChanged.
    KorvaneViewerCanvasInputs shown;
    CanvasViewGeometry geometry;
    QWidget window;
    int changes = 0;

    FakeToolHost()
    {
        shown.captureId = QStringLiteral("cap-1");
        shown.imageBytes = QByteArray("photo");
        shown.reviewActorId = kActor;
        geometry.viewportSize = QSizeF(800, 600);
        geometry.sourceSize = QSizeF(800, 400);
        geometry.canvasSize = QSizeF(800, 400);
        // At scale 1 the 400-unit photo leaves 200 of the viewport's 600 units free, half of them
        // above it.
        geometry.transform = CanvasTransform{ 1, QPointF(0, 100) };
    }
    const KorvaneViewerCanvasInputs &inputs() const override { return shown; }
    const CanvasViewGeometry &view() const override { return geometry; }
    QWidget &widget() override { return window; }
    void toolChanged() override { ++changes; }
    // The tools see a view at rest with no button held, so pending gestures come from the calls a
    // test makes itself.
    bool isPointerPressed() const override { return false; }
    bool isViewIdle() const override { return true; }
    FailureReporter errorReporter() override { return logFailure; }

    // Builds the event from a normalized position, going through viewport units and back: at(0.4,
    // 0.8) is the viewport point (320, 420). Coordinates outside 0 to 1 give a point off the
    // photo.
    CanvasPointerEvent at(double x, double y) const
    {
        const QPointF viewPos(800 * x, 400 * y + 100);
        return { viewPos, viewPos.toPoint(), geometry.normalizedPointAt(viewPos), {} };
    }
};

MissingMeasurementRequest request(ReviewPoint a, ReviewPoint b)
{
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
    f.scope = ReviewScope(kActor, QStringLiteral("p"), kSha);
    // Matches the capture set up in FakeToolHost, as does the one in comment() below.
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(a, b);
    f.status = ReviewRequestStatus::open;
    f.authorId = kActor;
    f.authorName = QStringLiteral("Ana");
    return MissingMeasurementRequest(f);
}

// The id is a parameter because the move test needs two comments that differ in nothing else.
ReviewComment comment(const QString &id)
{
    ReviewCommentFields f;
    f.id = id;
    f.scope = ReviewScope(kActor, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.layerId = QStringLiteral("l");
    f.body = QStringLiteral("Manjka višina okna");
    f.presentation =
        ReviewCommentPresentation(ReviewPoint(0.3, 0.3), ReviewPoint(0.5, 0.5), 24, 0xFF2A9D8F);
    f.authorId = kActor;
    f.authorName = QStringLiteral("Ana");
    return ReviewComment(f);
}

} // namespace

// Each review mode ends on the input changes that take away what it works on, and keeps
// going through the others.
TEST(ReviewToolsTest, NewInputsEndOnlyTheModesTheyNoLongerFit)
{
    struct Case
    {
        const char *name;
        std::function<void(KorvaneViewerCanvasInputs &)> change;
        bool endsLine;
        bool endsComment;
        bool endsRequestMove;
    };
    // Each case changes a single field, so an ended mode points to the field it depends on. The
    // photo case assigns equal content in a separate buffer: the line mode has to end there, which
    // means that comparing the bytes by content is not enough for it.
    const Case cases[] = {
        { "an edit of the document",
            [](KorvaneViewerCanvasInputs &in) { in.document.lines.emplace_back(); }, false, false,
            false },
        { "another capture",
            [](KorvaneViewerCanvasInputs &in) { in.captureId = QStringLiteral("cap-2"); }, true,
            true, true },
        { "another reviewer", [](KorvaneViewerCanvasInputs &in) { in.reviewActorId = kOther; },
            true, true, true },
        { "another photo with the same bytes",
            [](KorvaneViewerCanvasInputs &in) { in.imageBytes = QByteArray("photo"); }, true, false,
            false },
        { "no one to hand a line to",
            [](KorvaneViewerCanvasInputs &in) { in.onMissingMeasurementDrawn = nullptr; }, true,
            false, false },
        { "the comment request switched off",
            [](KorvaneViewerCanvasInputs &in) { in.placingComment = false; }, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolHost host;
        // The callbacks do nothing but must be set, since a mode without a receiver for its result
        // may not start or continue.
        host.shown.placingComment = true;
        host.shown.onMissingMeasurementDrawn = [](const ReviewLineGeometry &) {};
        host.shown.onPlaceComment = [](const ReviewCommentPresentation &) {};
        host.shown.onMoveRequest = [](const MissingMeasurementRequest &,
                                       const ReviewLineGeometry &) {};
        host.shown.reviewRequests = { request(ReviewPoint(0.2, 0.8), ReviewPoint(0.6, 0.8)) };
        ReviewLineTool line(host);
        CommentPlacementTool placement(host);
        RequestMoveTool move(host);
        line.start(NormalizedPoint{ 0.1, 0.1 });
        placement.startAt(NormalizedPoint{ 0.3, 0.3 });
        // The middle of the request from (0.2, 0.8) to (0.6, 0.8), so the press takes hold of the
        // whole line.
        ASSERT_TRUE(move.takesPress(host.at(0.4, 0.8)));
        move.pointerDown(host.at(0.4, 0.8));
        // Without this check, a mode that had not started would pass for one that the change had
        // ended.
        ASSERT_TRUE(line.isPending() && placement.isPending() && move.isPending());

        // Copied before the change, because inputsChanged is given the old inputs and finds the
        // new ones through the host.
        const KorvaneViewerCanvasInputs previous = host.shown;
        c.change(host.shown);
        for (CanvasTool *tool : std::initializer_list<CanvasTool *>{ &line, &placement, &move }) {
            tool->inputsChanged(previous);
        }
        EXPECT_EQ(line.isDrawing(), !c.endsLine);
        EXPECT_EQ(placement.anchor().has_value(), !c.endsComment);
        EXPECT_EQ(move.isPending(), !c.endsRequestMove);
    }
}

TEST(ReviewToolsTest, AMovedBubbleKeepsItsStyleAndStandsInForItsComment)
{
    FakeToolHost host;
    QList<std::pair<ReviewComment, ReviewCommentPresentation>> moves;
    host.shown.onPlaceComment = [](const ReviewCommentPresentation &) {};
    // Records what is handed on, so the test can count the moves and compare their contents.
    host.shown.onMoveComment = [&](const ReviewComment &c, const ReviewCommentPresentation &p) {
        moves.append({ c, p });
    };
    const ReviewComment moved = comment(QStringLiteral("00000000-0000-0000-0000-0000000000c1"));
    const ReviewComment other = comment(QStringLiteral("00000000-0000-0000-0000-0000000000c2"));
    host.shown.reviewComments = { moved, other };
    CommentPlacementTool placement(host);
    placement.startMove(moved);
    // Quarters are exact in binary: this is the viewport point (600, 200), and mapping it back
    // gives 0.75 and 0.25 without rounding. The comparisons below can therefore use plain
    // equality.
    placement.hover(host.at(0.75, 0.25));

    ViewerReviewPainter review;
    // The painter has to hold the comments before the tool adds its drafts, since the tool takes
    // the moved one out of this list.
    review.comments = host.shown.reviewComments;
    placement.addReviewDrafts(review);
    ASSERT_EQ(review.comments.size(), 1);
    EXPECT_EQ(review.comments[0].id(), other.id());
    // The anchor, the 24 and the colour come from the original comment; the bubble's position
    // alone follows the pointer.
    EXPECT_EQ(review.draftComment,
        ReviewCommentPresentation(ReviewPoint(0.3, 0.3), ReviewPoint(0.75, 0.25), 24, 0xFF2A9D8F));
    EXPECT_EQ(review.draftBody, moved.body());

    EXPECT_TRUE(placement.takesPress(host.at(0.75, 0.25)));
    placement.pointerDown(host.at(0.75, 0.25));
    // A single press ends the move. What is handed on equals the draft just shown, together with
    // the original comment so that the receiver knows which one to update.
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].first.id(), moved.id());
    EXPECT_EQ(moves[0].second, *review.draftComment);
    EXPECT_FALSE(placement.isPending());
    // Off the photo, or with no one to hand a comment to, presses are not the placement's.
    host.shown.placingComment = true;
    // This is the viewport point (400, 60): inside the viewport but 40 units above the photo's top
    // edge.
    EXPECT_FALSE(placement.takesPress(host.at(0.5, -0.1)));
    host.shown.onPlaceComment = nullptr;
    EXPECT_FALSE(placement.takesPress(host.at(0.5, 0.5)));
}

TEST(ReviewToolsTest, ACancelledRequestMoveHandsNothingOn)
{
    FakeToolHost host;
    int moves = 0;
    host.shown.onMoveRequest = [&](const MissingMeasurementRequest &, const ReviewLineGeometry &) {
        ++moves;
    };
    host.shown.reviewRequests = { request(ReviewPoint(0.25, 0.75), ReviewPoint(0.5, 0.75)) };
    RequestMoveTool move(host);
    // A quarter of the height, or 100 units, above the line, so out of reach.
    EXPECT_FALSE(move.takesPress(host.at(0.375, 0.5)));
    move.pointerDown(host.at(0.375, 0.75)); // the middle: the whole line
    EXPECT_TRUE(move.pointerMove(host.at(0.5, 0.5)));
    ASSERT_TRUE(move.movedGeometry().has_value());
    // The drag from (0.375, 0.75) to (0.5, 0.5) shifts both ends by 0.125 across and -0.25 down.
    // All values are exact in binary, so they compare equal.
    EXPECT_EQ(*move.movedGeometry(),
        ReviewLineGeometry(ReviewPoint(0.375, 0.5), ReviewPoint(0.625, 0.5)));
    ViewerReviewPainter review;
    move.addReviewDrafts(review);
    // The painter gets the dragged geometry as a draft, while the request in the inputs keeps its
    // old one.
    EXPECT_EQ(review.editedGeometry, move.movedGeometry());

    move.pointerCancel();
    // A release can still arrive after a cancel. It must find no drag left to finish, or the
    // abandoned position would be handed on.
    move.pointerUp(host.at(0.5, 0.5));
    EXPECT_EQ(moves, 0);
    EXPECT_FALSE(move.isPending());
    EXPECT_FALSE(move.pointerMove(host.at(0.5, 0.25))); // no longer its drag
}

} // namespace canvas_tools_test
