/*
 * Turns pointer events into calls on the edit session, chosen by the session's current tool. A
 * press sets m_gesture; moves, the release and a cancel act only while it is set, and m_moved
 * records whether the pointer moved in between. The session is read from the host on each event,
 * so one that has gone by then is simply skipped. Points go to the session normalized; only the
 * hit test converts them to the source frame.
 */
#include "canvas/canvas_edit_tool.h"

#include "canvas/canvas_edit_session.h"
#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/viewer_canvas_inputs.h"

#include <utility>

namespace korvane {

std::optional<ViewerEditDragTarget> CanvasEditTool::hitAt(const CanvasPointerEvent &press) const
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    if (!inputs.editController || !press.point) {
        return std::nullopt;
    }
    return editHitAt(inputs.editController->document(), inputs.document,
        view.sourcePointOf(*press.point), view.sourceSize, view.scale());
}

void CanvasEditTool::pointerDown(const CanvasPointerEvent &press)
{
    CanvasEditSession *session = m_host.inputs().editController;
    if (!session || !press.point) {
        return;
    }
    // Set only past the check above, so a press without a session or a point starts no gesture.
    m_gesture = true;
    m_moved = false;
    switch (session->tool()) {
    case ViewerEditorTool::select: {
        const std::optional<ViewerEditDragTarget> target = hitAt(press);
        // A press on nothing clears the selection.
        session->select(target ? std::optional<SketchSelection>(target->selection) : std::nullopt);
        if (target) {
            // The result is not needed here: moves and the release ask isDragging(), so a drag
            // that did not start is neither updated nor ended.
            session->beginDrag(*target, *press.point);
        }
        break;
    }
    case ViewerEditorTool::line:
        session->beginLineDraft(*press.point);
        break;
    default: // areas, notes and markers act on the release
        break;
    }
}

bool CanvasEditTool::pointerMove(const CanvasPointerEvent &move)
{
    CanvasEditSession *session = m_host.inputs().editController;
    if (!m_gesture || !session || !move.point) {
        return false;
    }
    // Any move with a point counts, however short; kClickSlop plays no part in this tool.
    m_moved = true;
    if (session->tool() == ViewerEditorTool::line) {
        session->updateLineDraft(*move.point);
    } else if (session->tool() == ViewerEditorTool::select && session->isDragging()) {
        session->updateDrag(*move.point);
    }
    return false;
}

void CanvasEditTool::pointerUp(const CanvasPointerEvent &release)
{
    const bool moved = m_moved;
    // Both flags are cleared before the session is looked at, so the gesture ends even without
    // one. m_moved is copied first because the switch still needs it.
    const bool gesture = std::exchange(m_gesture, false);
    m_moved = false;
    CanvasEditSession *session = m_host.inputs().editController;
    if (!gesture || !session) {
        return;
    }
    const std::optional<NormalizedPoint> &point = release.point;
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    switch (session->tool()) {
    case ViewerEditorTool::select:
        if (session->isDragging()) {
            session->endDrag();
        }
        break;
    case ViewerEditorTool::line:
        if (point) {
            // The release can lie beyond the last move, so the end is brought up to it before the
            // commit.
            session->updateLineDraft(*point);
        }
        // The session keeps the line only when its ends lie far enough apart.
        session->commitLineDraft();
        break;
    case ViewerEditorTool::area:
        if (point && !moved) {
            session->addAreaPoint(*point);
        }
        break;
    case ViewerEditorTool::text:
        if (point && !moved) {
            invokeCallback(inputs.onPlaceText, *point);
        }
        break;
    case ViewerEditorTool::marker:
        if (point && !moved) {
            invokeCallback(inputs.onPlaceMarker, *point);
        }
        break;
    case ViewerEditorTool::pan:
        break;
    }
}

void CanvasEditTool::pointerCancel()
{
    // A cancel after the release, or a second one, finds the flag cleared and does nothing.
    if (!std::exchange(m_gesture, false)) {
        return;
    }
    m_moved = false;
    if (CanvasEditSession *session = m_host.inputs().editController) {
        if (session->tool() == ViewerEditorTool::line) {
            session->cancelDraft();
        }
        if (session->isDragging()) {
            session->cancelDrag(); // the document returns to its state before the drag
        }
    }
}

void CanvasEditTool::abandon()
{
    m_gesture = false;
    m_moved = false;
    CanvasEditSession *session = m_host.inputs().editController;
    if (!session) {
        return;
    }
    // Goes by what the session holds, not by m_gesture or the tool: pointerUp clears the flag
    // before it calls the session, so a failure there can leave a drag or line open with no
    // gesture set.
    guardedCall(logFailure, [session] {
        if (session->isDragging()) {
            session->cancelDrag();
        }
        if (session->draftLineStart() || session->draftLineEnd()) {
            session->cancelDraft();
        }
    });
}

} // namespace korvane
