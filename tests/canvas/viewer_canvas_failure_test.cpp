// Failures inside the photo view's event handling: whatever an edit session or a callback
// throws is caught at the handler and handed to the inputs' onError, never to Qt.
#include "canvas/canvas_edit_session.h"
#include "canvas/viewer_canvas.h"
#include "look/viewer_downward_menu.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

namespace viewer_canvas_failure_test {
namespace {

// An 800 by 400 photo in an 800 by 600 viewport: the source point (x, y) lies at the
// viewport point (x, y + 100).
const QSize kViewport(800, 600);
// The document and the canvas inputs carry the same capture id.
const QString kCapture = QStringLiteral("cap-1");
// The session and the callbacks all throw this text, and the tests compare it with what onError
// received, so the message has to come through unchanged.
const QString kRefused = QStringLiteral("The session refused the edit.");

QPointF viewOf(double x, double y)
{
    return QPointF(x, y + 100);
}

MeasurementDocument documentWithLine()
{
    MeasurementDocument document = MeasurementDocument::createEmpty(kCapture, Instant::now());
    MeasurementLine line;
    line.id = QStringLiteral("line-1");
    // Points are stored as fractions of the photo's size, here (0.125, 0.5) and (0.625, 0.5). In
    // the viewport the line runs from (100, 300) to (500, 300), which is where the gesture test
    // grabs its end.
    line.start = NormalizedPoint{ 100.0 / 800, 200.0 / 400 };
    line.end = NormalizedPoint{ 500.0 / 800, 200.0 / 400 };
    line.layerId = document.activeLayerId;
    document.lines.push_back(line);
    return document;
}

// An edit session whose every edit throws once `throwing` is set; until then it keeps just
// enough state for the view to go on (a drag, a line draft).
class ThrowingEditSession : public CanvasEditSession
{
public:
    // The tests set these members directly between events. The tool, document, selection and drag
    // getters do not throw in either mode.
    ViewerEditorTool currentTool = ViewerEditorTool::select;
    bool throwing = false;
    // Kept apart from `throwing` so that a repaint in the middle of a failing gesture does not add
    // a message of its own; the gesture test expects exactly one.
    bool throwOnRead = false; // the draft getters the painter reads throw too

    ViewerEditorTool tool() const override { return currentTool; }
    const MeasurementDocument &document() const override { return m_document; }
    const std::optional<SketchSelection> &selection() const override { return m_selection; }
    const std::optional<NormalizedPoint> &draftLineStart() const override
    {
        read();
        return m_draftStart;
    }
    const std::optional<NormalizedPoint> &draftLineEnd() const override
    {
        read();
        return m_draftEnd;
    }
    std::vector<NormalizedPoint> draftAreaPoints() const override
    {
        read();
        return {};
    }
    bool isDragging() const override { return m_dragging; }

    void select(const std::optional<SketchSelection> &selection) override
    {
        // Every edit calls edit() before it changes anything, so a refused edit leaves the state
        // as it was. A refused endDrag, for example, leaves isDragging() true.
        edit();
        m_selection = selection;
    }
    bool beginDrag(const ViewerEditDragTarget &, const NormalizedPoint &) override
    {
        edit();
        m_dragging = true;
        return true;
    }
    void updateDrag(const NormalizedPoint &) override { edit(); }
    void endDrag() override
    {
        edit();
        m_dragging = false;
    }
    void cancelDrag() override
    {
        edit();
        m_dragging = false;
    }
    void beginLineDraft(const NormalizedPoint &point) override
    {
        edit();
        m_draftStart = point;
        m_draftEnd = point;
    }
    void updateLineDraft(const NormalizedPoint &point) override
    {
        edit();
        m_draftEnd = point;
    }
    bool commitLineDraft() override
    {
        edit();
        m_draftStart.reset();
        m_draftEnd.reset();
        // The draft is cleared, but false is returned and no line is added to the document, so the
        // document stays the same throughout a test.
        return false;
    }
    void cancelDraft() override
    {
        edit();
        m_draftStart.reset();
        m_draftEnd.reset();
    }
    void addAreaPoint(const NormalizedPoint &) override { edit(); }
    // The callback is dropped and the connection is empty, so this session never notifies the view
    // of a change.
    QMetaObject::Connection subscribe(QObject *, std::function<void()>) override { return {}; }

private:
    void edit() const
    {
        if (throwing) {
            throw FormatException(kRefused);
        }
    }
    void read() const
    {
        if (throwOnRead) {
            throw FormatException(kRefused);
        }
    }

    MeasurementDocument m_document = documentWithLine();
    std::optional<SketchSelection> m_selection;
    std::optional<NormalizedPoint> m_draftStart;
    std::optional<NormalizedPoint> m_draftEnd;
    bool m_dragging = false;
};

QByteArray encodedPhoto()
{
    // The encoded picture is 400 by 200 while the inputs declare 800 by 400; the proportions are
    // equal, so the placement in the viewport is the same for both.
    QImage image(QSize(400, 200), QImage::Format_RGB32);
    image.fill(QColor(0x6B, 0x8E, 0x9F));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void settle(KorvaneViewerCanvas &canvas)
{
    // Waits until the photo is decoded and no zoom animation runs, since positions in the viewport
    // count only then. The wait is bounded by 500 rounds of up to about 7 ms, roughly 3.5 seconds,
    // and gives up without reporting; a test would then fail in its own checks.
    for (int i = 0; i < 500 && (!canvas.isPhotoDecoded() || canvas.isZoomAnimating()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

// The view over a throwing session; callbacks that act on the photo throw along with it.
struct FailingCanvas
{
    // The canvas holds a plain pointer to the session, so the session is declared first and is
    // destroyed after the canvas. The callbacks also capture `this`, so the object has to stay
    // where it was built; the tests pass it by reference.
    ThrowingEditSession session;
    KorvaneViewerCanvas canvas;
    QStringList errors;

    FailingCanvas()
    {
        KorvaneViewerCanvasInputs inputs;
        inputs.imageBytes = encodedPhoto();
        inputs.captureId = kCapture;
        inputs.imageWidth = 800;
        inputs.imageHeight = 400;
        inputs.document = session.document();
        inputs.editController = &session;
        inputs.showMiniMap = false;
        // Shares the session's flag, so one switch makes edits and callbacks fail together. It is
        // off during construction, which lets the view be set up without an error.
        const auto refuse = [this] {
            if (session.throwing) {
                throw FormatException(kRefused);
            }
        };
        inputs.onPlaceText = [refuse](const NormalizedPoint &) { refuse(); };
        inputs.onPlaceMarker = [refuse](const NormalizedPoint &) { refuse(); };
        inputs.onReviewPlacementCancelled = refuse;
        inputs.onChoosePhotoMeasurement = refuse;
        // Each call adds one entry, so the length of the list tells how often a failure was
        // reported and not only that it was.
        inputs.onError = [this](std::exception_ptr failure) {
            errors.append(failureMessage(failure));
        };
        canvas.resize(kViewport);
        canvas.setInputs(std::move(inputs));
        canvas.show();
        settle(canvas);
    }
};

void send(QWidget &widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    // For a press or release, button is the one that changed and buttons those held afterwards:
    // none after a release. A move has no changed button but still carries the held one, which is
    // what makes it a drag.
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so an exception escaping from it would surface
    // in the caller's EXPECT_NO_THROW. A posted event would not allow that check.
    QApplication::sendEvent(&widget, &event);
}

enum class Phase { press, move, release };

const char *nameOf(Phase phase)
{
    switch (phase) {
    case Phase::press:
        return "press";
    case Phase::move:
        return "move";
    case Phase::release:
        return "release";
    }
    // Reached only for a value outside the enum.
    return "";
}

} // namespace

// Each tool's press, move and release with the session (or, for notes and markers, the
// placement callback) throwing from that phase on: nothing leaves the handlers, the message
// arrives once, and the rest of the gesture leaves the session alone.
TEST(ViewerCanvasFailureTest, PointerHandlersOfEveryToolReportWhatTheSessionThrows)
{
    using Tool = ViewerEditorTool;
    // The phase is when throwing starts, not necessarily when the failure shows: a tool that acts
    // on the release reports nothing at the press, even if the session already throws.
    struct Case
    {
        Tool tool;
        Phase throwsFrom;
        bool moves; // areas, notes and markers act on a release without movement
    };
    const Case cases[] = {
        { Tool::select, Phase::press, true },
        { Tool::select, Phase::move, true },
        { Tool::select, Phase::release, true },
        { Tool::line, Phase::press, true },
        { Tool::line, Phase::move, true },
        { Tool::line, Phase::release, true },
        { Tool::area, Phase::press, false },
        { Tool::area, Phase::release, false },
        { Tool::text, Phase::press, false },
        { Tool::text, Phase::release, false },
        { Tool::marker, Phase::press, false },
        { Tool::marker, Phase::release, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(c.tool)
                                          << ", throwing from the " << nameOf(c.throwsFrom));
        // A fresh canvas and session for each case, so the error list starts empty and no gesture
        // is left over from the case before.
        FailingCanvas failing;
        failing.session.currentTool = c.tool;
        const QPointF grab = viewOf(500, 200); // the line's end handle
        const QPointF moved = viewOf(560, 260);
        // Cases without movement release exactly where they pressed, so the gesture counts as a
        // click.
        const QPointF last = c.moves ? moved : grab;

        // Set before the press is sent. For the later phases the session still accepts the press,
        // so the drag or draft really begins before it is refused.
        failing.session.throwing = c.throwsFrom == Phase::press;
        EXPECT_NO_THROW(
            send(failing.canvas, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton));
        if (c.moves) {
            // The flag can only go from off to on: a case that throws from the press keeps
            // throwing here, and a release case leaves it off.
            failing.session.throwing = failing.session.throwing || c.throwsFrom == Phase::move;
            EXPECT_NO_THROW(
                send(failing.canvas, QEvent::MouseMove, moved, Qt::NoButton, Qt::LeftButton));
            // A second move after the first has failed shows that the handler does not go back to
            // the session and report the same failure again. In the release cases it is simply
            // more accepted movement.
            EXPECT_NO_THROW(send(failing.canvas, QEvent::MouseMove, moved + QPointF(10, 10),
                Qt::NoButton, Qt::LeftButton));
        }
        // On for every case by now. In the release cases this is the first refusal; in the others
        // any further edit would add a second message.
        failing.session.throwing = true;
        EXPECT_NO_THROW(
            send(failing.canvas, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton));

        // Exactly one entry: an empty list would mean that the failure was swallowed, two that the
        // gesture went on after it.
        EXPECT_EQ(failing.errors, QStringList{ kRefused });
    }
}

// Painting, keys and the slots of the review menu are boundaries too.
TEST(ViewerCanvasFailureTest, PaintingKeysAndMenuChoicesReportWhatTheyCatch)
{
    struct Case
    {
        const char *name;
        std::function<void(FailingCanvas &)> act;
    };
    const Case cases[] = {
        { "painting with a session whose drafts cannot be read",
            [](FailingCanvas &failing) {
                failing.session.throwOnRead = true;
                failing.canvas.setInputs(failing.canvas.inputs()); // the cached layer goes
                // grab() renders the widget at once, so the paint handler runs inside this call
                // and reads the draft getters.
                failing.canvas.grab();
            } },
        { "Escape ending a comment placement",
            [](FailingCanvas &failing) {
                KorvaneViewerCanvasInputs inputs = failing.canvas.inputs();
                inputs.placingComment = true;
                failing.canvas.setInputs(std::move(inputs));
                // Switched on only after the inputs are in place, so the failure comes from
                // handling Escape and not from setInputs.
                failing.session.throwing = true;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&failing.canvas, &escape);
            } },
        { "a review menu choice",
            [](FailingCanvas &failing) {
                const QPointF pos = viewOf(300, 300);
                send(failing.canvas, QEvent::MouseButtonPress, pos, Qt::RightButton,
                    Qt::RightButton);
                send(
                    failing.canvas, QEvent::MouseButtonRelease, pos, Qt::RightButton, Qt::NoButton);
                // The menu may be deleted while events are processed below; QPointer then becomes
                // null and the wait loop ends instead of using a dead object.
                QPointer<ViewerDownwardMenu> menu;
                // The menu is a window of its own and not a child of the canvas, so it is searched
                // for among the application's top-level widgets; hidden ones are passed over.
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *open = dynamic_cast<ViewerDownwardMenu *>(widget);
                        open && open->isVisible()) {
                        menu = open;
                    }
                }
                // Inside a lambda this leaves only the lambda. The outer test continues and then
                // also stops, because no error was recorded.
                ASSERT_TRUE(menu);
                // The right click has already been handled by now, so what is reported comes from
                // the choice.
                failing.session.throwing = true;
                menu->finish(QVariant(QStringLiteral("move-to-measurement")));
                for (int i = 0; i < 500 && menu && menu->isVisible(); ++i) {
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                    QThread::msleep(2);
                }
                // Runs what is still queued once the menu has closed, so that a choice delivered
                // late is reported before the errors are checked.
                QApplication::processEvents();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FailingCanvas failing;
        failing.session.currentTool = ViewerEditorTool::pan;
        EXPECT_NO_THROW(c.act(failing));
        // The check comes before front(), which needs a non-empty list. Unlike the gesture test,
        // more than one message is accepted, since a view that cannot read its drafts may fail
        // again on each repaint.
        ASSERT_FALSE(failing.errors.isEmpty());
        EXPECT_EQ(failing.errors.front(), kRefused);
    }
}

} // namespace viewer_canvas_failure_test
