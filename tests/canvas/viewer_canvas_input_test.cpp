/*
 * Drives the viewer canvas with synthetic mouse and key events and checks what it reports through
 * its callbacks and its own state. Each test fills an inputs struct and hands it to a ShownCanvas,
 * which sizes and shows the widget and waits until the photo is decoded; events then go in as
 * viewport coordinates. Menu tests add a step: a right press opens a menu, openMenu finds it, and
 * choose picks a value and waits for its delivery. Lists and counters that callbacks capture by
 * reference are declared before the ShownCanvas, so they outlive it.
 */
#include "canvas/viewer_canvas.h"

#include "look/viewer_downward_menu.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

namespace viewer_canvas_input_test {
namespace {

// The photo is 800 by 400 in a viewport of 800 by 600: scale 1, photo from y 100 to 500, so
// a viewport point (x, y) is the normalized point (x / 800, (y - 100) / 400).
const QSize kViewport(800, 600);
// baseInputs makes kActor the reviewing actor, so an item authored by kActor is the reviewer's own
// and one authored by kOther is someone else's.
const QString kActor = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kOther = QStringLiteral("99999999-2222-3333-4444-555555555555");
// Sixty-four hex digits, the length of a SHA-256 in text form. The request and comment builders
// put the same value in the scope and in sourceSha256, so the two agree.
const QString kSha = QString(64, QLatin1Char('a'));

// Paints a diagonal gradient and encodes it in memory. The canvas is given encoded bytes rather
// than an image, so the tests pass through its decoding, and settle has to wait for that.
QByteArray encodedPhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x6B, 0x8E, 0x9F));
    gradient.setColorAt(1, QColor(0xD8, 0xC3, 0xA5));
    painter.fillRect(image.rect(), gradient);
    // Painting ends before the image is read for encoding; otherwise the painter would stay active
    // on it until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One horizontal line across the middle of the photo. In the test viewport it runs from (80, 300)
// to (720, 300), so a click's distance from it is simply its y minus 300.
MeasurementDocument documentWithLine()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("cap-1"), Instant::now());
    MeasurementLine line;
    line.id = QStringLiteral("line-1");
    line.start = NormalizedPoint{ 0.1, 0.5 };
    line.end = NormalizedPoint{ 0.9, 0.5 };
    line.valueMm = 2400;
    line.layerId = document.activeLayerId;
    document.lines.push_back(line);
    return document;
}

// The common starting point, with no callbacks set: each test adds the ones whose behaviour it
// checks.
KorvaneViewerCanvasInputs baseInputs()
{
    KorvaneViewerCanvasInputs inputs;
    // The encoded picture is half the declared 800 by 400 in each direction but has the same 2:1
    // shape. The coordinates in these tests follow the declared size.
    inputs.imageBytes = encodedPhoto(QSize(400, 200));
    inputs.captureId = QStringLiteral("cap-1");
    inputs.imageWidth = 800;
    inputs.imageHeight = 400;
    inputs.document = documentWithLine();
    inputs.showMiniMap = false;
    inputs.reviewActorId = kActor;
    // This size and the colour below come back in the presentation of a newly placed comment, so
    // the placement test expects exactly these values.
    inputs.commentFontSize = 18;
    inputs.commentColor = 0xFFFFD166;
    return inputs;
}

// Builds a request with a fixed id, so two calls with different versions or states describe the
// same item rather than two. The points are normalized to the photo.
MissingMeasurementRequest request(ReviewPoint a, ReviewPoint b,
    ReviewRequestStatus status = ReviewRequestStatus::open, qint64 version = 1)
{
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
    f.scope = ReviewScope(kActor, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(a, b);
    f.status = status;
    f.authorId = kActor;
    f.authorName = QStringLiteral("Ana");
    f.version = version;
    return MissingMeasurementRequest(f);
}

// Builds a comment with a fixed id and a chosen author and version. The author decides whether the
// reviewer gets a menu for it, and a raised version stands for the same comment changed elsewhere.
ReviewComment comment(const QString &author, qint64 version = 1)
{
    ReviewCommentFields f;
    f.id = QStringLiteral("00000000-0000-0000-0000-0000000000c1");
    f.scope = ReviewScope(kActor, QStringLiteral("p"), kSha);
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kSha;
    f.layerId = QStringLiteral("l");
    f.body = QStringLiteral("Manjka višina okna");
    // The anchor comes first, the bubble's position second. The bubble's (0.5, 0.5) is viewport
    // point (400, 300), which is why the menu tests press at (410, 310).
    f.presentation =
        ReviewCommentPresentation(ReviewPoint(0.3, 0.3), ReviewPoint(0.5, 0.5), 16, 0xFFFFFFFF);
    f.authorId = author;
    f.authorName = QStringLiteral("Ana");
    f.version = version;
    return ReviewComment(f);
}

// Runs the event loop until the photo is decoded and no zoom animation is left. The number of
// rounds is bounded, so a photo that never decodes leads to a failed expectation instead of a test
// that hangs.
void settle(KorvaneViewerCanvas &canvas)
{
    for (int i = 0; i < 500 && (!canvas.isPhotoDecoded() || canvas.isZoomAnimating()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // One more pass handles events that the last step queued, such as a repaint.
    QApplication::processEvents();
}

// Owns a canvas that is ready for input once the constructor returns. Without the wait in settle,
// a test could send events before the photo is there.
struct ShownCanvas
{
    KorvaneViewerCanvas canvas;
    explicit ShownCanvas(KorvaneViewerCanvasInputs inputs)
    {
        // The size is set before the inputs so that the photo is fitted to the known viewport on
        // which all the coordinates in the tests rest.
        canvas.resize(kViewport);
        canvas.setInputs(std::move(inputs));
        canvas.show();
        settle(canvas);
    }
    // Replaces the inputs as a workspace would: copies the current ones, lets the caller change
    // some fields and sets the whole struct again. Callbacks, capture id and image stay as they
    // were unless the change touches them. It doesn't call settle.
    void update(const std::function<void(KorvaneViewerCanvasInputs &)> &change)
    {
        KorvaneViewerCanvasInputs inputs = canvas.inputs();
        change(inputs);
        canvas.setInputs(std::move(inputs));
    }
};

// Delivers one mouse event synchronously, so its effects on the canvas can be checked as soon as
// the call returns. The event lives on the stack, which sendEvent allows because it does not take
// ownership.
void send(QWidget &widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// In a press event the button that caused it also counts among those held, so the same value is
// passed twice.
void press(QWidget &w, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(w, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

// A move has no causing button; the held left button is what tells a drag from a hover.
void drag(QWidget &w, QPointF pos)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

void hover(QWidget &w, QPointF pos)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

// The released button is named as the cause but is no longer among the held ones, as Qt reports
// it.
void release(QWidget &w, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Searches the application's top-level windows, since the menu is not reachable through the
// canvas. The result is null when no menu is visible, and as a QPointer it also turns null if the
// menu is deleted after closing.
QPointer<ViewerDownwardMenu> openMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = dynamic_cast<ViewerDownwardMenu *>(widget); menu && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// Collects the visible labels in menu order. Tests compare these, while choose takes an entry's
// value, such as "delete-comment" for "Izbriši".
QStringList entryTexts(const ViewerDownwardMenu &menu)
{
    QStringList texts;
    for (const ViewerMenuEntry &entry : menu.entries()) {
        texts.append(entry.text);
    }
    return texts;
}

// Chooses `value` and waits until the menu has closed and delivered it.
void choose(QPointer<ViewerDownwardMenu> menu, const QString &value)
{
    // A fatal assertion in a helper leaves just the helper; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(menu);
    menu->finish(QVariant(value));
    // The pointer is tested in each round because the menu may be deleted while events are
    // processed.
    for (int i = 0; i < 500 && menu && menu->isVisible(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

// Returns whether the canvas consumed the key. Events start out accepted, so false means the key
// was explicitly ignored and left for others to handle.
bool sendEscape(QWidget &widget)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

} // namespace

// A press and release count as a click while the pointer stays near the press point: 5 units still
// select, 7 units pan and report no selection.
TEST(ViewerCanvasInputTest, AClickWithinSixUnitsSelectsAndALongerMoveIsAPan)
{
    QList<std::pair<std::optional<int>, bool>> selections;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.onSelectLine = [&](std::optional<int> index, bool additive) {
        selections.append({ index, additive });
    };
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;
    ASSERT_NEAR(canvas.transform().scale, 1, 1e-12);

    press(canvas, { 400, 300 });
    drag(canvas, { 405, 300 });
    release(canvas, { 405, 300 });
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0], std::make_pair(std::optional<int>(0), false));

    press(canvas, { 400, 300 });
    drag(canvas, { 407, 300 });
    release(canvas, { 407, 300 });
    EXPECT_EQ(selections.size(), 1);

    // Control adds; a click beside the line or off the photo selects nothing.
    press(canvas, { 400, 312 }, Qt::LeftButton, Qt::ControlModifier);
    // The line lies at y 300. This click is 12 units below it and still hits, while the next, 20
    // units below, misses. A miss is reported too, as an empty index, so that the owner can clear
    // its selection.
    release(canvas, { 400, 312 }, Qt::ControlModifier);
    press(canvas, { 400, 320 });
    release(canvas, { 400, 320 });
    press(canvas, { 400, 50 });
    release(canvas, { 400, 50 });
    ASSERT_EQ(selections.size(), 4);
    EXPECT_EQ(selections[1], std::make_pair(std::optional<int>(0), true));
    EXPECT_EQ(selections[2], std::make_pair(std::optional<int>(), false));
    EXPECT_EQ(selections[3], std::make_pair(std::optional<int>(), false));
}

// The request runs from viewport (480, 300) to (720, 300). A press on its middle takes the whole
// line, one near an end takes that end, and the callback fires on release rather than during the
// drag.
TEST(ViewerCanvasInputTest, AWholeRequestDragStopsAtThePhotoEdgeKeepingItsShape)
{
    QList<std::pair<MissingMeasurementRequest, ReviewLineGeometry>> moves;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.reviewRequests = { request(ReviewPoint(0.6, 0.5), ReviewPoint(0.9, 0.5)) };
    inputs.onMoveRequest = [&](const MissingMeasurementRequest &r, const ReviewLineGeometry &g) {
        moves.append({ r, g });
    };
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    press(canvas, { 600, 300 }); // the middle of the line: the whole request
    EXPECT_TRUE(canvas.hasPendingReviewInteraction());
    drag(canvas, { 700, 320 });
    // The pointer has moved 160 by 40 units, which is 0.2 by 0.1 of the photo. The right end
    // starts at 0.9, so x is cut to 0.1 for both ends and the length stays 0.3; y is not limited
    // and goes from 0.5 to 0.6.
    drag(canvas, { 760, 340 }); // 0.2 to the right: only 0.1 is left before the edge
    ASSERT_TRUE(canvas.movedRequestGeometry().has_value());
    EXPECT_NEAR(canvas.movedRequestGeometry()->end().x(), 1.0, 1e-12);
    release(canvas, { 760, 340 });
    ASSERT_EQ(moves.size(), 1);
    const ReviewLineGeometry &moved = moves[0].second;
    EXPECT_NEAR(moved.start().x(), 0.7, 1e-12);
    EXPECT_NEAR(moved.end().x(), 1.0, 1e-12);
    EXPECT_NEAR(moved.start().y(), 0.6, 1e-12);
    EXPECT_NEAR(moved.end().y(), 0.6, 1e-12);
    EXPECT_FALSE(canvas.hasPendingReviewInteraction());

    // Grabbing an end moves only that end; a release where it began reports nothing.
    press(canvas, { 483, 300 });
    // The callback merely recorded the first move, so the inputs still hold the original request
    // and its start is still at (480, 300). Here the start's y becomes (250 - 100) / 400 = 0.375.
    drag(canvas, { 500, 250 });
    EXPECT_NEAR(canvas.movedRequestGeometry()->start().y(), 0.375, 1e-12);
    EXPECT_NEAR(canvas.movedRequestGeometry()->end().x(), 0.9, 1e-12);
    // This is exactly the start's original point, (0.6, 0.5), so the geometry is unchanged on
    // release and the count stays at one.
    drag(canvas, { 480, 300 });
    release(canvas, { 480, 300 });
    EXPECT_EQ(moves.size(), 1);
}

// An unconsumed Escape must stay available to whatever surrounds the canvas, so the key is
// accepted just when there is a placement to cancel. The cancel callback then fires once and the
// anchor is dropped.
TEST(ViewerCanvasInputTest, EscapeIsConsumedOnlyWhileAReviewPlacementIsPending)
{
    int cancelled = 0;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.onPlaceComment = [](const ReviewCommentPresentation &) {};
    inputs.onReviewPlacementCancelled = [&] { ++cancelled; };
    ShownCanvas shown(inputs);
    EXPECT_FALSE(sendEscape(shown.canvas));
    EXPECT_FALSE(shown.canvas.cancelReviewPlacement());
    EXPECT_EQ(cancelled, 0);

    shown.update([](KorvaneViewerCanvasInputs &in) { in.placingComment = true; });
    press(shown.canvas, { 200, 200 });
    ASSERT_TRUE(shown.canvas.commentAnchor().has_value());
    EXPECT_TRUE(sendEscape(shown.canvas));
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(shown.canvas.commentAnchor().has_value());
}

// Placement takes two presses. The first fixes the anchor, moves without a button then carry the
// bubble along, and the second press reports the result without waiting for its release.
TEST(ViewerCanvasInputTest, ACommentIsPlacedByItsAnchorThenItsBubble)
{
    QList<ReviewCommentPresentation> placed;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.placingComment = true;
    inputs.onPlaceComment = [&](const ReviewCommentPresentation &p) { placed.append(p); };
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    press(canvas, { 200, 200 });
    release(canvas, { 200, 200 });
    ASSERT_EQ(canvas.commentAnchor(), ReviewPoint(0.25, 0.25));
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    hover(canvas, { 300, 250 });
    EXPECT_EQ(canvas.commentLabel(), ReviewPoint(0.375, 0.375));
    press(canvas, { 300, 250 });
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0],
        ReviewCommentPresentation(
            ReviewPoint(0.25, 0.25), ReviewPoint(0.375, 0.375), 18, 0xFFFFD166));
    EXPECT_FALSE(canvas.commentAnchor().has_value());
}

// The point of the right press becomes the start of the line, so (200, 200) gives (0.25, 0.25).
// The line then follows the pointer until a press far enough away ends it.
TEST(ViewerCanvasInputTest, AMissingMeasurementIsDrawnFromTheMenu)
{
    int started = 0;
    QList<ReviewLineGeometry> drawn;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.onPlaceComment = [](const ReviewCommentPresentation &) {};
    inputs.onStartMissingMeasurement = [&] { ++started; };
    inputs.onMissingMeasurementDrawn = [&](const ReviewLineGeometry &g) { drawn.append(g); };
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    press(canvas, { 200, 200 }, Qt::RightButton);
    QPointer<ViewerDownwardMenu> menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(entryTexts(*menu),
        (QStringList{ QStringLiteral("Komentar"), QStringLiteral("Dodaj manjkajočo mero") }));
    choose(menu, QStringLiteral("missing-measurement"));
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(canvas.isDrawingReviewLine());
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);

    hover(canvas, { 300, 300 });
    press(canvas, { 201, 200 }); // 0.00125 from the start: too short, ignored
    release(canvas, { 201, 200 });
    EXPECT_TRUE(canvas.isDrawingReviewLine());
    // (300, 300) is (0.375, 0.5). The line is reported on the press, and drawing mode is over by
    // the time the callback's result is checked.
    press(canvas, { 300, 300 });
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn[0], ReviewLineGeometry(ReviewPoint(0.25, 0.25), ReviewPoint(0.375, 0.5)));
    EXPECT_FALSE(canvas.isDrawingReviewLine());
}

// The menu stays open while new inputs can arrive. With the same version the choice withdraws the
// comment; when version 2 replaces version 1 in the meantime, the choice is dropped, because it
// was made for a state that no longer exists.
TEST(ViewerCanvasInputTest, MenuChoicesActOnlyOnTheItemAsItWasWhenTheMenuOpened)
{
    struct Case
    {
        const char *name;
        qint64 versionWhileOpen; // 0: unchanged
        int expectedWithdrawals;
    };
    const Case cases[] = { { "unchanged", 0, 1 }, { "new version", 2, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ReviewComment> withdrawn;
        KorvaneViewerCanvasInputs inputs = baseInputs();
        inputs.reviewComments = { comment(kActor) };
        inputs.onEditComment = [](const ReviewComment &) {};
        inputs.onWithdrawComment = [&](const ReviewComment &c) { withdrawn.append(c); };
        ShownCanvas shown(inputs);

        press(shown.canvas, { 410, 310 }, Qt::RightButton); // inside the bubble
        QPointer<ViewerDownwardMenu> menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(entryTexts(*menu),
            (QStringList{ QStringLiteral("Uredi besedilo in slog"), QStringLiteral("Izbriši") }));
        if (c.versionWhileOpen) {
            shown.update([&](KorvaneViewerCanvasInputs &in) {
                in.reviewComments = { comment(kActor, c.versionWhileOpen) };
            });
        }
        choose(menu, QStringLiteral("delete-comment"));
        EXPECT_EQ(withdrawn.size(), c.expectedWithdrawals);
    }
}

// The first press lands in the band above the photo. The second hits a bubble of another author,
// and although placing comments is enabled, the press does not fall through to the menu of the
// photo beneath it.
TEST(ViewerCanvasInputTest, NoMenuOffThePhotoOrOnSomeoneElsesComment)
{
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.reviewComments = { comment(kOther) };
    inputs.onPlaceComment = [](const ReviewCommentPresentation &) {};
    inputs.onWithdrawComment = [](const ReviewComment &) {};
    ShownCanvas shown(inputs);
    press(shown.canvas, { 400, 50 }, Qt::RightButton);
    EXPECT_FALSE(openMenu());
    press(shown.canvas, { 410, 310 }, Qt::RightButton);
    EXPECT_FALSE(openMenu());
}

// Saves pictures of a line being drawn, a comment draft and a request being moved, for viewing by
// eye; the test itself checks that saving and cancelling succeed.
TEST(ViewerCanvasInputTest, Gallery)
{
    const QString folder = korvane::testing::testOutputDir(QStringLiteral("canvas"));
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.reviewRequests = { request(ReviewPoint(0.55, 0.3), ReviewPoint(0.85, 0.3)) };
    inputs.onMoveRequest = [](const MissingMeasurementRequest &, const ReviewLineGeometry &) {};
    inputs.onMissingMeasurementDrawn = [](const ReviewLineGeometry &) {};
    inputs.onPlaceComment = [](const ReviewCommentPresentation &) {};
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    press(canvas, { 160, 160 }, Qt::RightButton);
    choose(openMenu(), QStringLiteral("missing-measurement"));
    hover(canvas, { 360, 420 });
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_review_line.png")));
    // Cancelling clears the pending line so that the next right press opens a fresh menu instead
    // of meeting a placement in progress.
    EXPECT_TRUE(canvas.cancelReviewPlacement());

    press(canvas, { 160, 160 }, Qt::RightButton);
    choose(openMenu(), QStringLiteral("add"));
    hover(canvas, { 260, 380 });
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_comment_draft.png")));
    EXPECT_TRUE(canvas.cancelReviewPlacement());

    press(canvas, { 560, 220 });
    // The picture is taken with the button still held, so it shows the moved geometry before it is
    // reported.
    drag(canvas, { 600, 330 });
    EXPECT_TRUE(canvas.grab().save(folder + QStringLiteral("/viewer_canvas_request_move.png")));
    release(canvas, { 600, 330 });
}

// Floor plan centres are in photo pixels, so (600, 200) appears at viewport (600, 300) and (400,
// 100) at (400, 200). A marker with a survey photo opens that photo; the edited one without a
// photo is reported by its own id.
TEST(ViewerCanvasInputTest, ClicksOpenPhotoLinksAndEditedFloorPlanMarkers)
{
    QStringList opened;
    QStringList openedMarkers;
    QList<std::optional<int>> selections;
    KorvaneViewerCanvasInputs inputs = baseInputs();
    SketchMarker link;
    link.id = QStringLiteral("link");
    link.position = NormalizedPoint{ 0.25, 0.5 };
    link.symbol = SketchMarkerSymbol::photoLink;
    link.targetCaptureId = QStringLiteral("cap-2");
    link.layerId = inputs.document.activeLayerId;
    inputs.document.markers = { link };
    FloorPlanLinkMarker linked;
    linked.id = QStringLiteral("door-1");
    linked.center = QPointF(600, 200);
    linked.surveyPhotoIds = { QStringLiteral("cap-3") };
    FloorPlanLinkMarker edited;
    edited.id = QStringLiteral("door-2");
    edited.center = QPointF(400, 100);
    edited.edited = true;
    inputs.floorPlanMarkers = { linked, edited };
    inputs.availableCaptureIds = QSet<QString>{ QStringLiteral("cap-2"), QStringLiteral("cap-3") };
    inputs.onOpenPhotoLink = [&](const QString &id) { opened.append(id); };
    inputs.onOpenFloorPlanMarker = [&](const QString &id) { openedMarkers.append(id); };
    inputs.onSelectLine = [&](std::optional<int> index, bool) { selections.append(index); };
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;

    // The first two points also lie on the measurement line, yet they open links: markers win over
    // lines. Just the last click, on the bare line, selects index 0.
    for (const QPointF pos :
        { QPointF(200, 300), QPointF(600, 300), QPointF(400, 200), QPointF(100, 300) }) {
        press(canvas, pos);
        release(canvas, pos);
    }
    EXPECT_EQ(opened, (QStringList{ QStringLiteral("cap-2"), QStringLiteral("cap-3") }));
    EXPECT_EQ(openedMarkers, QStringList{ QStringLiteral("door-2") });
    EXPECT_EQ(selections, QList<std::optional<int>>{ 0 });
}

// A pending placement survives new inputs as long as its context holds. It ends when the reviewer
// changes, when comment placement is switched off or when the callback that would receive the line
// is gone.
TEST(ViewerCanvasInputTest, NewInputsEndReviewPlacementsThatNoLongerApply)
{
    KorvaneViewerCanvasInputs inputs = baseInputs();
    inputs.onPlaceComment = [](const ReviewCommentPresentation &) {};
    inputs.onMissingMeasurementDrawn = [](const ReviewLineGeometry &) {};
    ShownCanvas shown(inputs);
    KorvaneViewerCanvas &canvas = shown.canvas;
    const auto startLine = [&] {
        press(canvas, { 200, 200 }, Qt::RightButton);
        choose(openMenu(), QStringLiteral("missing-measurement"));
        ASSERT_TRUE(canvas.isDrawingReviewLine());
    };

    // An edit of the shown document keeps the line; another reviewer ends it.
    startLine();
    shown.update([](KorvaneViewerCanvasInputs &in) { in.document.lines.clear(); });
    EXPECT_TRUE(canvas.isDrawingReviewLine());
    shown.update([](KorvaneViewerCanvasInputs &in) { in.reviewActorId = kOther; });
    EXPECT_FALSE(canvas.isDrawingReviewLine());
    EXPECT_FALSE(canvas.hasPendingReviewInteraction());

    // The workspace switching comment placement off drops an anchor already set.
    shown.update([](KorvaneViewerCanvasInputs &in) { in.placingComment = true; });
    // The point lies on the measurement line, but in placement mode the press sets the anchor.
    press(canvas, { 300, 300 });
    ASSERT_TRUE(canvas.commentAnchor().has_value());
    shown.update([](KorvaneViewerCanvasInputs &in) { in.placingComment = false; });
    EXPECT_FALSE(canvas.commentAnchor().has_value());
    EXPECT_EQ(canvas.cursor().shape(), Qt::ArrowCursor);

    // Without a callback for drawn lines, no line is drawn.
    startLine();
    shown.update([](KorvaneViewerCanvasInputs &in) { in.onMissingMeasurementDrawn = nullptr; });
    EXPECT_FALSE(canvas.isDrawingReviewLine());
}

} // namespace viewer_canvas_input_test
