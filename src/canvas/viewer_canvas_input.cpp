// Pointer and key input of the photo view: Qt's events become the view's pointer events and
// go to its tools. The view itself pans with a drag while it is idle, drags the mini map, and
// opens the review menu on the secondary button.
#include "canvas/viewer_canvas.h"

#include "canvas/canvas_edit_tool.h"
#include "canvas/canvas_pan_tool.h"
#include "canvas/canvas_review_menu.h"
#include "canvas/comment_placement_tool.h"
#include "canvas/photo_link_hover_tool.h"
#include "canvas/request_move_tool.h"
#include "canvas/review_line_tool.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace korvane {

// --- Dispatch ----------------------------------------------------------------------------

// A primary press goes to the review modes first, in their order (a line being drawn, a
// comment being placed, a request under the pointer), and only then to the edit tool, or in
// view mode and with the pan tool to the pan tool.
CanvasTool &KorvaneViewerCanvas::toolForPress(const CanvasPointerEvent &press) const
{
    for (CanvasReviewTool *tool : reviewTools()) {
        if (tool->takesPress(press)) {
            return *tool;
        }
    }
    if (isPanToolSelected(m_inputs)) {
        return *m_panTool;
    }
    return *m_editTool;
}

bool KorvaneViewerCanvas::isViewIdle() const
{
    return !hasPendingReviewInteraction() && isPanToolSelected(m_inputs);
}

bool KorvaneViewerCanvas::hasPendingReviewInteraction() const
{
    const auto modes = reviewTools();
    return std::any_of(
        modes.begin(), modes.end(), [](const CanvasReviewTool *tool) { return tool->isPending(); });
}

bool KorvaneViewerCanvas::cancelReviewPlacement()
{
    if (!hasPendingReviewInteraction()) {
        return false;
    }
    for (CanvasReviewTool *tool : reviewTools()) {
        tool->cancel();
    }
    invokeCallback(m_inputs.onReviewPlacementCancelled);
    return true;
}

void KorvaneViewerCanvas::toolChanged()
{
    update();
    updateCursor();
}

void KorvaneViewerCanvas::updateCursor()
{
    for (const CanvasTool *tool : tools()) {
        if (const std::optional<Qt::CursorShape> shape = tool->cursor()) {
            setCursor(*shape);
            return;
        }
    }
    unsetCursor();
}

CanvasPointerEvent KorvaneViewerCanvas::pointerEventOf(
    const QPointF &viewPos, const QPoint &globalPos, Qt::KeyboardModifiers modifiers) const
{
    return { viewPos, globalPos, m_view.normalizedPointAt(viewPos), modifiers };
}

// --- Qt events ---------------------------------------------------------------------------

void KorvaneViewerCanvas::mousePressEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        if (event->buttons() != event->button()) {
            // Another button joined a running press: the same pointer, moving.
            if (m_press.down) {
                handlePointerMove(event);
            }
            return;
        }
        const QPointF pos = event->position();
        if (event->button() == Qt::LeftButton && isPanningMiniMapAt(pos)) {
            // The mini map lies over the view and takes its own presses.
            m_press.onMiniMap = true;
            navigateMiniMap(pos);
            return;
        }
        handlePointerDown(event);
        if (event->buttons() == Qt::LeftButton) {
            m_press.panLast = pos;
            if (isViewIdle()) {
                m_zoom.stop();
            }
        }
    });
}

void KorvaneViewerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        const QPointF pos = event->position();
        if (m_press.onMiniMap) {
            navigateMiniMap(pos);
            return;
        }
        if (!m_press.down || event->buttons() == Qt::NoButton) {
            handleHover(pointerEventOf(pos, event->globalPosition().toPoint()));
            return;
        }
        handlePointerMove(event);
        if (m_press.panLast) {
            // Whether the view pans is decided move by move: a request grabbed by this press,
            // or an edit tool, keeps it still.
            if (isViewIdle()) {
                const CanvasTransform &transform = m_view.transform;
                setTransform({ transform.scale, transform.translation + (pos - *m_press.panLast) });
            }
            m_press.panLast = pos;
        }
    });
}

void KorvaneViewerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        if (m_press.onMiniMap) {
            m_press.onMiniMap = event->buttons() != Qt::NoButton;
            return;
        }
        if (event->buttons() != Qt::NoButton) {
            // One of several buttons went up; the pointer is still down.
            if (m_press.down) {
                handlePointerMove(event);
            }
            return;
        }
        m_press.panLast.reset();
        if (m_press.down) {
            handlePointerUp(event);
        }
    });
}

void KorvaneViewerCanvas::enterEvent(QEnterEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::enterEvent(event);
        m_zoomFocalPoint = event->position();
        m_photoLinks->pointerEntered(
            pointerEventOf(event->position(), event->globalPosition().toPoint()));
    });
}

void KorvaneViewerCanvas::leaveEvent(QEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::leaveEvent(event);
        m_photoLinks->pointerLeft();
    });
}

void KorvaneViewerCanvas::keyPressEvent(QKeyEvent *event)
{
    guardedCall(errorReporter(), [&] {
        // Escape belongs to the workspace unless it ends a review placement here.
        if (event->key() == Qt::Key_Escape && cancelReviewPlacement()) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}

void KorvaneViewerCanvas::focusOutEvent(QFocusEvent *event)
{
    guardPointerInput([&] {
        QWidget::focusOutEvent(event);
        // A press never gets its release once another window or a popup takes the mouse.
        if (m_press.down
            && (event->reason() == Qt::ActiveWindowFocusReason
                || event->reason() == Qt::PopupFocusReason)) {
            handlePointerCancel();
        }
    });
}

void KorvaneViewerCanvas::hideEvent(QHideEvent *event)
{
    guardPointerInput([&] {
        QWidget::hideEvent(event);
        if (m_press.down) {
            handlePointerCancel();
        }
    });
}

bool KorvaneViewerCanvas::isPanningMiniMapAt(const QPointF &viewPos) const
{
    return m_inputs.showMiniMap && miniMapRect().contains(viewPos);
}

void KorvaneViewerCanvas::navigateMiniMap(const QPointF &viewPos)
{
    const QRectF frame = miniMapRect();
    if (frame.isEmpty()) {
        return;
    }
    const QPointF p = viewPos - frame.topLeft();
    centerOnCanvasPoint(QPointF(p.x() / frame.width() * m_view.canvasSize.width(),
        p.y() / frame.height() * m_view.canvasSize.height()));
}

// --- Failures ----------------------------------------------------------------------------

// The reporter runs right after a failure, which may have come from a callback that took
// the view away.
FailureReporter KorvaneViewerCanvas::errorReporter()
{
    QPointer<KorvaneViewerCanvas> self(this);
    return [self](std::exception_ptr failure) {
        if (self && self->m_inputs.onError) {
            invokeCallback(self->m_inputs.onError, failure);
        } else {
            logFailure(failure);
        }
    };
}

void KorvaneViewerCanvas::guardPointerInput(const std::function<void()> &work)
{
    if (!guardedCall(errorReporter(), work)) {
        m_editTool->abandon();
    }
}

// --- Pointer handlers --------------------------------------------------------------------

void KorvaneViewerCanvas::handlePointerDown(QMouseEvent *event)
{
    const CanvasPointerEvent press =
        pointerEventOf(event->position(), event->globalPosition().toPoint(), event->modifiers());
    setFocus(Qt::MouseFocusReason);
    m_press.down = true;
    m_press.tool = nullptr;
    m_photoLinks->pointerDown(press);
    if (event->buttons() == Qt::RightButton) {
        m_reviewMenu->open(press);
        return;
    }
    if (event->buttons() != Qt::LeftButton) {
        return;
    }
    CanvasTool &tool = toolForPress(press);
    m_press.tool = &tool;
    tool.pointerDown(press);
}

void KorvaneViewerCanvas::handlePointerMove(QMouseEvent *event)
{
    const CanvasPointerEvent move =
        pointerEventOf(event->position(), event->globalPosition().toPoint(), event->modifiers());
    m_photoLinks->pointerMove(move);
    if (m_press.tool && m_press.tool->pointerMove(move)) {
        return;
    }
    m_zoomFocalPoint = move.viewPos;
}

void KorvaneViewerCanvas::handlePointerUp(QMouseEvent *event)
{
    const CanvasPointerEvent release =
        pointerEventOf(event->position(), event->globalPosition().toPoint(), event->modifiers());
    m_press.down = false;
    m_photoLinks->pointerUp(release);
    if (CanvasTool *tool = std::exchange(m_press.tool, nullptr)) {
        tool->pointerUp(release);
    }
}

void KorvaneViewerCanvas::handlePointerCancel()
{
    m_press.down = false;
    m_press.tool = nullptr;
    m_press.panLast.reset();
    for (CanvasTool *tool : tools()) {
        tool->pointerCancel();
    }
}

void KorvaneViewerCanvas::handleHover(const CanvasPointerEvent &event)
{
    for (CanvasTool *tool : reviewTools()) {
        tool->hover(event);
    }
    m_zoomFocalPoint = event.viewPos;
    m_photoLinks->hover(event);
}

} // namespace korvane
