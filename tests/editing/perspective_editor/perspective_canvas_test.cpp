/*
 * Drives the perspective canvas with synthetic mouse events and direct key calls, then reads the
 * outcome from the editor state it shares. Input passes from canvas position to normalized photo
 * point to state, which accepts or drops the change, so most checks look at the state's fields and
 * not at the widget. Services are fakes: a preview appears once the test completes the recorded
 * render call and lets pending events run. Point picking and handle painting are also tested on
 * their own, with small rectangles whose distances are easy to work out.
 */
#include "editing/perspective_editor/perspective_canvas.h"
#include "editing/perspective_editor/perspective_canvas_geometry.h"
#include "editing/perspective_editor/perspective_editor_fixtures.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "editing/perspective_editor/perspective_painters.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvane::testing {

namespace {

// A canvas 1000 by 800: the 4000 by 3000 photo fills 928 by 696 from (36, 52).
struct Canvas
{
    explicit Canvas(MeasurementDocument document = documentWith({}))
        : state(perspectiveInputs(std::move(document)), fakes.services(), {})
        , canvas(state)
    {
        // The position of the photo follows from the widget's size, so this has to happen before
        // at() or imageRect() is used.
        canvas.resize(1000, 800);
    }

    // Turns a photo point into a mouse position: (0, 0) gives (36, 52) and (1, 1) gives (964,
    // 748).
    QPointF at(const NormalizedPoint &point) const
    {
        return canvasPositionOf(point, canvas.imageRect());
    }

    // button is the one that caused the event and buttons are those held after it, so a move has
    // no button but the left one held, and a release has none held. sendEvent delivers at once, so
    // the state can be read right after.
    void send(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(
            type, position, canvas.mapToGlobal(position), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
    void press(QPointF position)
    {
        send(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
    }
    void move(QPointF position) { send(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF position)
    {
        send(QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
    }
    // Needs at least one position in through, because the release happens at the last of them.
    void drag(QPointF from, const std::vector<QPointF> &through)
    {
        press(from);
        for (const QPointF &position : through) {
            move(position);
        }
        release(through.back());
    }

    // The order of these members matters: state is built from the fakes and canvas from state, and
    // they are destroyed in reverse.
    FakeServices fakes;
    PerspectiveEditorState state;
    PerspectiveEditorCanvas canvas;
};

} // namespace

TEST(PerspectiveCanvas, fitsThePhotoInsideTheMargin)
{
    Canvas c;
    // Margins of 36 leave a width of 928. At 4 to 3 that gives a height of 696, centred with (800
    // - 696) / 2 = 52 above.
    EXPECT_EQ(c.canvas.imageRect(), QRectF(36, 52, 928, 696));
}

TEST(PerspectiveCanvas, arrowKeysMoveTheActivePointByPhotoPixels)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        NormalizedPoint expected; // from (0.6, 0.6)
    };
    const Case cases[] = {
        { Qt::Key_Right, Qt::ShiftModifier, { 0.6025, 0.6 } },
        { Qt::Key_Right, Qt::NoModifier, { 0.60025, 0.6 } },
        { Qt::Key_Left, Qt::ShiftModifier, { 0.5975, 0.6 } },
        { Qt::Key_Up, Qt::NoModifier, { 0.6, 0.6 - 1.0 / 3000 } },
        { Qt::Key_Down, Qt::ShiftModifier, { 0.6, 0.6 + 10.0 / 3000 } },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.key);
        Canvas c;
        // Corner 2 starts at (1, 1), where a step right or down would leave the photo. A fresh
        // canvas per case keeps the steps from adding up.
        c.state.moveCorner(2, { 0.6, 0.6 }); // bottom-right inwards
        c.state.setActiveIndex(2);
        EXPECT_TRUE(c.canvas.handleKey(k.key, k.modifiers));
        EXPECT_NEAR(c.state.fields().corners[2].x, k.expected.x, 1e-12);
        EXPECT_NEAR(c.state.fields().corners[2].y, k.expected.y, 1e-12);
    }
}

// A false result tells the caller that the key was not used and may be handled elsewhere.
TEST(PerspectiveCanvas, passesKeysOnWhenItHasNoUseForThem)
{
    struct Case
    {
        const char *name;
        bool active;
        bool preview;
        int key;
    };
    const Case cases[] = {
        { "no active point", false, false, Qt::Key_Left },
        { "while the preview shows", true, true, Qt::Key_Left },
        { "not an arrow", true, false, Qt::Key_A },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        if (k.active) {
            c.state.setActiveIndex(0);
        }
        if (k.preview) {
            c.state.showPreview();
            // The fake renderer holds the request until the test answers it, and the events must
            // run before the state shows the preview.
            c.fakes.renderer->calls[0].succeed(renderOf(140, 100));
            settleEvents();
            ASSERT_TRUE(c.state.fields().showingPreview);
        }
        EXPECT_FALSE(c.canvas.handleKey(k.key, Qt::NoModifier));
    }
}

// The result says that the key was taken, not that the point moved. A step beyond the border
// leaves the corners as they were.
TEST(PerspectiveCanvas, aKeyMoveThatWouldBreakThePlaneIsTakenButDropped)
{
    Canvas c;
    c.state.setActiveIndex(0);
    const auto corners = c.state.fields().corners;
    EXPECT_TRUE(c.canvas.handleKey(Qt::Key_Left, Qt::NoModifier)); // already at x = 0
    EXPECT_EQ(c.state.fields().corners, corners);
}

TEST(PerspectiveCanvas, anInvalidDragIsDroppedAndMayGoOn)
{
    Canvas c;
    // Top-left dragged past the bottom-right corner would cross the plane; then back inside.
    c.drag(c.at({ 0, 0 }), { c.at({ 0.05, 0.05 }), c.at({ 1, 0.98 }), c.at({ 0.2, 0.1 }) });
    EXPECT_NEAR(c.state.fields().corners[0].x, 0.2, 1e-9);
    EXPECT_NEAR(c.state.fields().corners[0].y, 0.1, 1e-9);
    // The release ends the drag, but the corner stays active, so arrow keys can carry on from
    // there.
    EXPECT_FALSE(c.state.fields().dragging);
    EXPECT_EQ(c.state.fields().activeIndex, 0);
}

// The position is limited to the photo before it becomes a corner, so the border values come out
// exactly and can be compared without a tolerance.
TEST(PerspectiveCanvas, dragsBeyondThePhotoPinToItsEdge)
{
    Canvas c;
    c.drag(c.at({ 1, 1 }), { c.at({ 0.9, 0.9 }), QPointF(2000, 2000) });
    EXPECT_EQ(c.state.fields().corners[2], (NormalizedPoint{ 1, 1 }));
    c.drag(c.at({ 0, 0 }), { c.at({ 0.1, 0.1 }), c.at({ 0.2, 0.1 }), QPointF(-300, 70) });
    EXPECT_EQ(c.state.fields().corners[0].x, 0);
}

TEST(PerspectiveCanvas, theLowerIndexWinsATie)
{
    const QRectF image(0, 0, 100, 100);
    struct Case
    {
        std::vector<NormalizedPoint> points;
        QPointF position;
        std::optional<int> expected;
    };
    // On a 100 px image the points lie 20 px apart. At 10 both are equally far and the first in
    // the list wins; at 11 the distances are 11 and 9, so the second does.
    const Case cases[] = {
        { { { 0, 0 }, { 0.2, 0 } }, QPointF(10, 0), 0 }, // halfway: the first
        { { { 0.2, 0 }, { 0, 0 } }, QPointF(10, 0), 0 },
        { { { 0, 0 }, { 0.2, 0 } }, QPointF(11, 0), 1 },
        { { { 0, 0 } }, QPointF(30, 0), std::nullopt }, // 30 is not closer than 30
        { { { 0, 0 } }, QPointF(29.9, 0), 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nearestEditPoint(c.points, image, c.position), c.expected);
    }
}

TEST(PerspectiveCanvas, aTooShortGuideKeepsTheFirstClick)
{
    Canvas c(
        documentWith({ perspectiveLine(QStringLiteral("line"), { 0.2, 0.5 }, { 0.8, 0.52 }) }));
    ASSERT_EQ(c.state.fields().action, ViewerPerspectiveAction::alignKorvanes);
    c.drag(c.at({ 0.3, 0.3 }), { c.at({ 0.35, 0.35 }), c.at({ 0.6, 0.6 }) });
    EXPECT_EQ(c.state.fields().guide.start, (NormalizedPoint{ 0.2, 0.5 }))
        << "no drag while placing";
    // Makes the next press count as a first click, whatever the drag before it left behind.
    c.state.startNewGuide();

    c.press(c.at({ 0.3, 0.3 }));
    c.release(c.at({ 0.3, 0.3 }));
    c.press(c.at({ 0.305, 0.305 }));
    c.release(c.at({ 0.305, 0.305 }));
    EXPECT_EQ(c.state.fields().statusMessage.value_or(QString()),
        QStringLiteral("Označi daljši del roba z dvema različnima točkama."));
    // The refused second click leaves the first one at (0.3, 0.3) pending, so the user need not
    // start over.
    ASSERT_TRUE(c.state.fields().pendingGuidePoint);
    EXPECT_TRUE(c.state.fields().guides.empty());

    // Pairs with the kept first click: the guide starts at x = 0.3, not at the refused 0.305, and
    // its success clears the message and ends placing.
    c.press(c.at({ 0.7, 0.35 }));
    c.release(c.at({ 0.7, 0.35 }));
    ASSERT_EQ(c.state.fields().guides.size(), 1u);
    EXPECT_NEAR(c.state.fields().guide.start.x, 0.3, 1e-9);
    EXPECT_NEAR(c.state.fields().guide.end.x, 0.7, 1e-9);
    EXPECT_FALSE(c.state.fields().statusMessage);
    EXPECT_FALSE(c.state.fields().placingGuide);
}

TEST(PerspectiveCanvas, aGuideClickOutsideThePhotoDoesNothing)
{
    Canvas c(
        documentWith({ perspectiveLine(QStringLiteral("line"), { 0.2, 0.5 }, { 0.8, 0.52 }) }));
    // This lies in the margin, left of 36 and above 52. Unlike a corner drag, a guide click is not
    // pulled to the edge.
    c.press(QPointF(10, 10));
    EXPECT_FALSE(c.state.fields().pendingGuidePoint);
}

TEST(PerspectiveCanvas, thePreviewShowsNoHandlesOrLoupe)
{
    Canvas c;
    // The loupe image arrives later than the constructor returns, so the test waits for it;
    // otherwise a missing loupe could just mean a missing image.
    ASSERT_TRUE(runUntil([&] { return !c.state.fields().loupeImage.isNull(); }));
    c.state.setActiveIndex(0);
    EXPECT_TRUE(c.canvas.showsLoupe());
    c.state.showPreview();
    c.fakes.renderer->calls[0].succeed(renderOf(140, 100));
    settleEvents();
    ASSERT_TRUE(c.state.fields().showingPreview);
    EXPECT_FALSE(c.canvas.showsLoupe());
    EXPECT_EQ(c.canvas.badgeText(), QStringLiteral("PO PORAVNAVI"));

    // The plane painter draws a handle at a corner only over the photo.
    for (const bool preview : { false, true }) {
        SCOPED_TRACE(preview);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        PerspectivePlanePainter(
            QRectF(50, 50, 100, 100), c.state.correction(), std::nullopt, preview, false)
            .paint(painter);
        // Finishes the painting before the pixels are read.
        painter.end();
        // Beside the photo, up and right of the top-left corner, only the handle draws.
        EXPECT_EQ(image.pixelColor(55, 45) == perspectiveLook::accent, !preview);
    }
}

// The same drag over the photo would activate and move the top-left corner, so an empty active
// index shows that the press itself was ignored.
TEST(PerspectiveCanvas, pressesDoNothingWhileThePreviewShows)
{
    Canvas c;
    c.state.showPreview();
    c.fakes.renderer->calls[0].succeed(renderOf(140, 100));
    settleEvents();
    c.drag(c.at({ 0, 0 }), { c.at({ 0.1, 0.1 }), c.at({ 0.2, 0.2 }) });
    EXPECT_FALSE(c.state.fields().activeIndex);
    EXPECT_EQ(c.state.fields().corners[0], (NormalizedPoint{ 0, 0 }));
}

} // namespace korvane::testing
