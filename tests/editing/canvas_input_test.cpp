// The photo view's pointer input driving a real edit controller.
#include "canvas/viewer_canvas.h"
#include "editing/edit_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;

namespace {

// An 800 by 400 photo in an 800 by 600 viewport: scale 1, the photo from y 100 to 500, so
// the source point (x, y) lies at the viewport point (x, y + 100).
const QSize kViewport(800, 600);
const QString kCapture = QStringLiteral("cap-1");
// Has the shape of a SHA-256 in hex, 64 digits; the controller and the review request below use
// the same one.
const QString kSha = QString(64, QLatin1Char('a'));

// Turns source units into the 0 to 1 range that documents store: at(400, 100) is (0.5, 0.25).
NormalizedPoint at(double x, double y)
{
    return NormalizedPoint{ x / 800, y / 400 };
}

// The 100 is the band above the photo, (600 - 400) / 2. It holds only at scale 1, which the first
// test asserts.
QPointF viewOf(double x, double y)
{
    return QPointF(x, y + 100);
}

// Leaves the anchors and the orthogonal mark unset, so callers add what their case needs.
MeasurementLine lineBetween(
    const QString &id, NormalizedPoint a, NormalizedPoint b, const QString &layerId)
{
    MeasurementLine line;
    line.id = id;
    line.start = a;
    line.end = b;
    line.layerId = layerId;
    return line;
}

// An aligned measurement with anchors 40 units above its ends, a later line crossing 10
// units from its end anchor, and an area in the lower right.
MeasurementDocument editedDocument()
{
    // A new document already has an active layer, and its identifier is given to the elements
    // below.
    MeasurementDocument document = MeasurementDocument::createEmpty(kCapture, Instant::now());
    const QString layer = document.activeLayerId;
    MeasurementLine aligned =
        lineBetween(QStringLiteral("aligned"), at(100, 140), at(400, 140), layer);
    // The anchors sit at y 100 and the measured ends at y 140, far enough apart for a test to tell
    // which of them works as the handle.
    aligned.korvaneStartAnchor = at(100, 100);
    aligned.korvaneEndAnchor = at(400, 100);
    document.lines = { aligned,
        lineBetween(QStringLiteral("crossing"), at(390, 20), at(390, 300), layer) };
    SketchArea area;
    area.id = QStringLiteral("area");
    area.label = QStringLiteral("Kuhinja");
    // Corners run from the upper left clockwise, so vertex 0 is (550, 250), the one the grab and
    // drag tests use.
    area.points = { at(550, 250), at(750, 250), at(750, 380), at(550, 380) };
    area.layerId = layer;
    document.areas = { area };
    return document;
}

// A horizontal or vertical line marked orthogonal, without anchors.
MeasurementDocument orthogonalLineDocument(NormalizedPoint start, NormalizedPoint end)
{
    MeasurementDocument document = MeasurementDocument::createEmpty(kCapture, Instant::now());
    MeasurementLine line =
        lineBetween(QStringLiteral("orthogonal"), start, end, document.activeLayerId);
    // This mark is what ties the line to its axis; the same coordinates without it would describe
    // an ordinary line.
    line.isOrthogonalKorvane = true;
    document.lines = { line };
    return document;
}

void expectNear(const NormalizedPoint &actual, const NormalizedPoint &expected)
{
    // Allows for rounding in the way from viewport position to normalized point and back.
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

QByteArray encodedPhoto()
{
    // Half the declared 800 by 400 in both directions, so the shape fits. Coordinates follow the
    // declared size, not the pixels of this image.
    QImage image(QSize(400, 200), QImage::Format_RGB32);
    image.fill(QColor(0x6B, 0x8E, 0x9F));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// sendEvent() delivers before it returns, so a test can look at the controller on the next line.
// The buttons argument is the state after the event, as Qt defines it.
void send(QWidget &widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void press(QWidget &w, QPointF pos)
{
    send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

void drag(QWidget &w, QPointF pos)
{
    // A move has no button of its own; the held left button is what makes it a drag and not a
    // hover.
    send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget &w, QPointF pos)
{
    // The left button is named as the cause but is no longer among the held ones.
    send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// The canvas showing the controller's capture, as the workspace wires it.
struct EditedCanvas
{
    // Declared before the canvas and so destroyed after it, because the canvas inputs keep a raw
    // pointer to the controller.
    ViewerEditController controller;
    KorvaneViewerCanvas canvas;
    QList<NormalizedPoint> placedTexts;
    QList<NormalizedPoint> placedMarkers;
    QStringList errors;

    explicit EditedCanvas(MeasurementDocument document = editedDocument())
        : controller(std::move(document), kSha, 800, 400)
    {
        // The callbacks below capture this object's address, so it has to stay where it was built.
        KorvaneViewerCanvasInputs inputs;
        inputs.imageBytes = encodedPhoto();
        inputs.captureId = kCapture;
        inputs.imageWidth = 800;
        inputs.imageHeight = 400;
        inputs.document = controller.document();
        inputs.editController = &controller;
        inputs.showMiniMap = false;
        inputs.onPlaceText = [this](const NormalizedPoint &p) { placedTexts.append(p); };
        inputs.onPlaceMarker = [this](const NormalizedPoint &p) { placedMarkers.append(p); };
        // Failures from input handling end up here as text, which lets a test demand either none
        // or an exact one.
        inputs.onError = [this](std::exception_ptr failure) {
            errors.append(failureMessage(failure));
        };
        canvas.resize(kViewport);
        canvas.setInputs(std::move(inputs));
        canvas.show();
        // The photo is not ready when show() returns, so events are pumped until it is. The limit
        // of 500 rounds with a 2 ms sleep, about a second or more, keeps a photo that does not
        // decode from hanging the test.
        for (int i = 0; i < 500 && !canvas.isPhotoDecoded(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST(CanvasInputEditingTest, SelectToolGrabsByToleranceAndPriority)
{
    EditedCanvas edited;
    ViewerEditController &controller = edited.controller;
    // The viewport positions in these tests rest on scale 1, so the test stops here if the layout
    // differs.
    ASSERT_NEAR(edited.canvas.transform().scale, 1, 1e-12);
    controller.setTool(ViewerEditorTool::select);

    using Kind = SketchElementKind;
    struct Case
    {
        const char *name;
        QPointF sourcePos;
        std::optional<ViewerEditDragTarget> expected;
    };
    const Case cases[] = {
        { "the start anchor, 20 units away", { 100, 120 }, { { { Kind::line, 0 }, true, {} } } },
        { "the line's own start is no handle", { 100, 141 }, { { { Kind::line, 0 }, {}, {} } } },
        { "a later line's body beats an earlier end", { 400, 100 },
            { { { Kind::line, 1 }, {}, {} } } },
        { "an area vertex", { 562, 262 }, { { { Kind::area, 0 }, {}, 0 } } },
        { "inside the area", { 650, 320 }, { { { Kind::area, 0 }, {}, {} } } },
        { "nothing clears the selection", { 250, 320 }, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For the vertex row, (562, 262) is 12 units off in both directions, about 17 from the
        // corner and already inside the area; the vertex still wins over the inside.
        const QPointF pos = viewOf(c.sourcePos.x(), c.sourcePos.y());
        press(edited.canvas, pos);
        EXPECT_EQ(controller.dragTarget(), c.expected);
        // The wanted selection is part of the drag target, and the empty case must also clear what
        // the previous row had selected.
        EXPECT_EQ(controller.selection(),
            c.expected ? std::optional<SketchSelection>(c.expected->selection) : std::nullopt);
        release(edited.canvas, pos);
        EXPECT_FALSE(controller.isDragging());
    }
    // Six grabs and releases happened by now, and none may leave an undo step behind.
    EXPECT_EQ(controller.undoCount(), 0); // presses without movement change nothing
}

TEST(CanvasInputEditingTest, DraggingMovesAndACancelledDragRestores)
{
    EditedCanvas edited;
    ViewerEditController &controller = edited.controller;
    controller.setTool(ViewerEditorTool::select);
    // A copy, so that later edits in the controller do not change what the restored document is
    // compared with.
    const MeasurementDocument before = controller.document();

    press(edited.canvas, viewOf(650, 320)); // the whole area
    drag(edited.canvas, viewOf(600, 300));
    // Makes sure there is a drag to cancel; otherwise the checks after the focus loss would prove
    // nothing.
    ASSERT_TRUE(controller.isDragging());
    // Another window takes the mouse: the drag is cancelled and the area goes back.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&edited.canvas, &focusOut);
    EXPECT_FALSE(controller.isDragging());
    EXPECT_EQ(controller.document(), before);

    press(edited.canvas, viewOf(650, 320));
    drag(edited.canvas, viewOf(600, 300));
    release(edited.canvas, viewOf(600, 300));
    // One step in all: the cancelled drag left none and the finished one left its own.
    EXPECT_EQ(controller.undoCount(), 1);
    // The pointer went from (650, 320) to (600, 300), a shift of -50 and -20, which takes the
    // corner from (550, 250) to (500, 230).
    EXPECT_NEAR(controller.document().areas[0].points[0].x, 500.0 / 800, 1e-9);
    EXPECT_NEAR(controller.document().areas[0].points[0].y, 230.0 / 400, 1e-9);
}

TEST(CanvasInputEditingTest, DrawingALineCommitsOneUndoableChange)
{
    EditedCanvas edited;
    ViewerEditController &controller = edited.controller;
    controller.setTool(ViewerEditorTool::line);
    const size_t lines = controller.document().lines.size();

    press(edited.canvas, viewOf(100, 300));
    drag(edited.canvas, viewOf(200, 320));
    // The draft follows the pointer while the document is still without the new line.
    EXPECT_EQ(controller.draftLineEnd(), at(200, 320));
    drag(edited.canvas, viewOf(300, 350));
    // Let go beyond the last move on purpose: the line must end at the release point (320, 360),
    // not at (300, 350).
    release(edited.canvas, viewOf(320, 360));
    ASSERT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Dodana merilna črta"));
    ASSERT_EQ(controller.document().lines.size(), lines + 1);
    EXPECT_EQ(controller.document().lines.back().start, at(100, 300));
    EXPECT_EQ(controller.document().lines.back().end, at(320, 360));
    // The draft is cleared by the commit, so the next press starts afresh.
    EXPECT_FALSE(controller.draftLineStart().has_value());

    // A click without movement leaves no line and no undo step.
    press(edited.canvas, viewOf(500, 50));
    // Start and end coincide, and a line of no length is dropped instead of being committed.
    release(edited.canvas, viewOf(500, 50));
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.document().lines.size(), lines + 1);
}

// These tools act on release and only if the pointer stayed put, so a one-unit drag is enough to
// make the gesture something other than a click.
TEST(CanvasInputEditingTest, AreaTextAndMarkerToolsActOnClicksWithoutMovement)
{
    EditedCanvas edited;
    ViewerEditController &controller = edited.controller;
    controller.setTool(ViewerEditorTool::area);
    press(edited.canvas, viewOf(100, 200));
    release(edited.canvas, viewOf(100, 200));
    press(edited.canvas, viewOf(200, 200));
    drag(edited.canvas, viewOf(201, 200)); // moved: no vertex
    release(edited.canvas, viewOf(201, 200));
    // One vertex from two gestures: the click counts and the moved press adds nothing.
    EXPECT_EQ(controller.draftAreaPoints(), (std::vector<NormalizedPoint>{ at(100, 200) }));

    controller.setTool(ViewerEditorTool::text);
    press(edited.canvas, viewOf(300, 200));
    drag(edited.canvas, viewOf(301, 200));
    release(edited.canvas, viewOf(301, 200));
    // Checked before the clean click, so that a point reported by the drag cannot be mistaken for
    // the click's.
    EXPECT_TRUE(edited.placedTexts.isEmpty());
    press(edited.canvas, viewOf(300, 200));
    release(edited.canvas, viewOf(300, 200));
    // The callback receives the normalized source point, not the viewport position.
    EXPECT_EQ(edited.placedTexts, (QList<NormalizedPoint>{ at(300, 200) }));

    controller.setTool(ViewerEditorTool::marker);
    press(edited.canvas, viewOf(400, 200));
    release(edited.canvas, viewOf(400, 200));
    EXPECT_EQ(edited.placedMarkers, (QList<NormalizedPoint>{ at(400, 200) }));
}

// The dragged end follows the pointer along the line's own direction and drops the other part.
// Letting go at (650, 320) on the line at y 200 leaves the end at (650, 200); on the vertical line
// at x 300, letting go at (420, 350) leaves it at (300, 350).
TEST(CanvasInputEditingTest, AnOrthogonalLineEndDraggedDiagonallyStaysOnItsAxis)
{
    struct Case
    {
        const char *name;
        QPointF start; // source units
        QPointF end;
        // Also serves as the expected handle: true stands for the start and false for the end.
        bool grabStart;
        QList<QPointF> path; // the pointer's moves after the press; it lets go at the last
        QPointF rest; // where the dragged end comes to rest
    };
    const Case cases[] = {
        { "end of a horizontal line", { 100, 200 }, { 500, 200 }, false,
            { { 560, 260 }, { 650, 320 } }, { 650, 200 } },
        { "start of a horizontal line", { 100, 200 }, { 500, 200 }, true,
            { { 80, 120 }, { 40, 60 } }, { 40, 200 } },
        { "end of a vertical line", { 300, 50 }, { 300, 250 }, false,
            { { 350, 300 }, { 420, 350 } }, { 300, 350 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditedCanvas edited(
            orthogonalLineDocument(at(c.start.x(), c.start.y()), at(c.end.x(), c.end.y())));
        ViewerEditController &controller = edited.controller;
        controller.setTool(ViewerEditorTool::select);
        // Without anchors the line's own ends are the handles, so the press goes straight onto the
        // end.
        const QPointF grabbed = c.grabStart ? c.start : c.end;

        // Qt does not support exceptions that leave an event handler, so failures have to arrive
        // through onError instead.
        EXPECT_NO_THROW(press(edited.canvas, viewOf(grabbed.x(), grabbed.y())));
        ASSERT_EQ(controller.dragTarget(),
            (ViewerEditDragTarget{ { SketchElementKind::line, 0 }, c.grabStart, {} }));
        for (const QPointF &p : c.path) {
            EXPECT_NO_THROW(drag(edited.canvas, viewOf(p.x(), p.y())));
        }
        EXPECT_NO_THROW(release(edited.canvas, viewOf(c.path.back().x(), c.path.back().y())));

        EXPECT_TRUE(edited.errors.isEmpty())
            << edited.errors.join(QStringLiteral(" ")).toStdString();
        EXPECT_NO_THROW(controller.document().validate());
        // Several moves within one gesture add up to a single undo step.
        EXPECT_EQ(controller.undoCount(), 1);
        const MeasurementLine &line = controller.document().lines[0];
        expectNear(c.grabStart ? line.start : line.end, at(c.rest.x(), c.rest.y()));
        // The end that was not grabbed must stay exactly where it was, so the line changes length
        // and keeps its axis.
        const QPointF kept = c.grabStart ? c.end : c.start;
        expectNear(c.grabStart ? line.end : line.start, at(kept.x(), kept.y()));
    }
}

// A pointer position that is no number: no rule places it inside the photo, so neither a
// dragged end nor a drawn line has a valid result there.
TEST(CanvasInputEditingTest, ACommitWithNoValidResultIsReportedAndKeepsTheLastValidDocument)
{
    // Comparisons with NaN are false, so limiting a coordinate to a range by comparing may let it
    // through unchanged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        ViewerEditorTool tool;
        // The first case presses on the line's end at (500, 200), the second on empty photo, so
        // one has an existing element in hand and the other a draft.
        QPointF pressAt; // source units
    };
    const Case cases[] = {
        { "dragging the orthogonal line's end", ViewerEditorTool::select, { 500, 200 } },
        { "drawing a line", ViewerEditorTool::line, { 200, 300 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditedCanvas edited(orthogonalLineDocument(at(100, 200), at(500, 200)));
        ViewerEditController &controller = edited.controller;
        controller.setTool(c.tool);
        const MeasurementDocument before = controller.document();

        EXPECT_NO_THROW(press(edited.canvas, viewOf(c.pressAt.x(), c.pressAt.y())));
        // A valid move comes first, so there is a drag or draft in progress when the bad position
        // arrives.
        EXPECT_NO_THROW(drag(edited.canvas, viewOf(c.pressAt.x() + 50, c.pressAt.y() + 40)));
        EXPECT_NO_THROW(drag(edited.canvas, QPointF(nan, 300)));
        EXPECT_NO_THROW(release(edited.canvas, QPointF(nan, 300)));

        // Exactly one report, although both the move and the release carry the bad position.
        EXPECT_EQ(edited.errors,
            QStringList{
                QStringLiteral("Normalized coordinates must be finite values between 0 and 1.") });
        // The document is as it was before the press, so the valid move of (50, 40) is given up as
        // well.
        EXPECT_EQ(controller.document(), before);
        EXPECT_NO_THROW(controller.document().validate());
        // The gesture must be over despite the failure; a leftover drag or draft would be picked
        // up by the next pointer event.
        EXPECT_FALSE(controller.isDragging());
        EXPECT_FALSE(controller.draftLineStart());
        EXPECT_EQ(controller.undoCount(), 0);
    }
}

// Presses go to the review modes first: a request under the press is moved, and a comment
// being placed takes the press, before the select tool sees either.
TEST(CanvasInputEditingTest, ReviewModesTakePressesBeforeTheEditTool)
{
    EditedCanvas edited;
    ViewerEditController &controller = edited.controller;
    controller.setTool(ViewerEditorTool::select);
    QList<ReviewLineGeometry> moved;
    QList<ReviewCommentPresentation> placed;
    // Starts from the inputs already set, because setInputs() is given a complete set and the
    // fixture's controller and callbacks must stay in it.
    KorvaneViewerCanvasInputs inputs = edited.canvas.inputs();
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
    f.scope = ReviewScope(
        QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("p"), kSha);
    // The capture and hash are those the canvas shows, so the request belongs to this photo.
    f.captureId = kCapture;
    f.sourceSha256 = kSha;
    // Across the area, whose inside the select tool would grab.
    f.geometry = ReviewLineGeometry(ReviewPoint(0.75, 0.75), ReviewPoint(0.875, 0.75));
    f.status = ReviewRequestStatus::open;
    f.authorId = f.scope.ownerId();
    f.authorName = QStringLiteral("Ana");
    inputs.reviewRequests = { MissingMeasurementRequest(f) };
    inputs.onMoveRequest = [&](const MissingMeasurementRequest &, const ReviewLineGeometry &g) {
        moved.append(g);
    };
    inputs.onPlaceComment = [&](const ReviewCommentPresentation &p) { placed.append(p); };
    edited.canvas.setInputs(inputs);

    // The request runs from (600, 300) to (700, 300) in source units, so this press hits its
    // middle. The point is also inside the area, which makes it a real contest between the two.
    press(edited.canvas, viewOf(650, 300));
    drag(edited.canvas, viewOf(650, 320));
    release(edited.canvas, viewOf(650, 320));
    // The whole gesture reports one move, through the callback; the edit document gets no undo
    // step from it.
    EXPECT_EQ(moved.size(), 1);
    EXPECT_FALSE(controller.selection().has_value());
    EXPECT_EQ(controller.undoCount(), 0);

    // Read again so that the request stays in place while comment placing is switched on.
    inputs = edited.canvas.inputs();
    inputs.placingComment = true;
    edited.canvas.setInputs(inputs);
    // 60 units below the request's line but still inside the area, so the select tool would have
    // something to grab here.
    press(edited.canvas, viewOf(650, 360));
    release(edited.canvas, viewOf(650, 360));
    // The anchor is in the same normalized form as edit points: (650, 360) becomes (0.8125, 0.9).
    EXPECT_EQ(edited.canvas.commentAnchor(), ReviewPoint(650.0 / 800, 360.0 / 400));
    EXPECT_FALSE(controller.selection().has_value());
    // The click sets the anchor and does not place the comment; onPlaceComment has not been called
    // at this point.
    EXPECT_TRUE(placed.isEmpty());
}
