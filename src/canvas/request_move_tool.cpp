/*
 * Drags a review request's line: a press picks the request and the handle, moves rebuild a draft
 * geometry, and the release reports it through onMoveRequest. m_request marks a move in progress;
 * the other members have meaning only while it is set, and clear() resets them together. The
 * inputs are not edited here, so until the release the change shows only through addReviewDrafts.
 */
#include "canvas/request_move_tool.h"

#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/viewer_canvas_inputs.h"
#include "review/review_painter.h"

namespace korvane {

std::optional<RequestGrab> RequestMoveTool::grabAt(const CanvasPointerEvent &press) const
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    if (!inputs.onMoveRequest || !press.point) {
        return std::nullopt;
    }
    return requestGrabAt(inputs.reviewRequests, inputs.canEdit, view.sourcePointOf(*press.point),
        view.sourceSize, view.scale());
}

bool RequestMoveTool::takesPress(const CanvasPointerEvent &press) const
{
    return grabAt(press).has_value();
}

void RequestMoveTool::pointerDown(const CanvasPointerEvent &press)
{
    const std::optional<RequestGrab> grab = grabAt(press);
    if (!grab) {
        return;
    }
    const MissingMeasurementRequest &request = m_host.inputs().reviewRequests[grab->index];
    // Kept as a copy, since the index is only good for the list as it is at this press.
    m_request = request;
    m_movedGeometry = request.geometry();
    m_moveStart = reviewPointOf(*press.point);
    m_handle = grab->handle;
    m_host.toolChanged();
}

bool RequestMoveTool::pointerMove(const CanvasPointerEvent &move)
{
    if (!m_request) {
        return false;
    }
    if (!move.point || !m_moveStart) {
        // Without a point the draft keeps its last geometry and the move stays in progress.
        return true;
    }
    // Measured from the geometry when the move began, so clamping never accumulates.
    if (auto geometry =
            movedRequestGeometry(m_request->geometry(), m_handle, *move.point, *m_moveStart)) {
        m_movedGeometry = std::move(geometry);
        m_host.toolChanged();
    }
    return true;
}

void RequestMoveTool::pointerUp(const CanvasPointerEvent &)
{
    if (!m_request) {
        return;
    }
    // Copied out before clear() empties the members, so the tool is already idle when the callback
    // runs.
    const std::optional<MissingMeasurementRequest> request = m_request;
    const std::optional<ReviewLineGeometry> geometry = m_movedGeometry;
    clear();
    // A press released without a change of geometry reports nothing.
    if (request && geometry && !(*geometry == request->geometry())) {
        invokeCallback(m_host.inputs().onMoveRequest, *request, *geometry);
    }
}

void RequestMoveTool::pointerCancel()
{
    // Without a move there is nothing to drop, and the host is not notified.
    if (m_request) {
        clear();
    }
}

void RequestMoveTool::inputsChanged(const KorvaneViewerCanvasInputs &previous)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    if (previous.captureId != inputs.captureId || previous.reviewActorId != inputs.reviewActorId) {
        clear();
    }
}

void RequestMoveTool::addReviewDrafts(ViewerReviewPainter &review) const
{
    if (m_request) {
        review.editedRequestId = m_request->id();
        review.editedGeometry = m_movedGeometry;
    }
}

void RequestMoveTool::clear()
{
    m_request.reset();
    m_movedGeometry.reset();
    m_moveStart.reset();
    m_handle = 0;
    m_host.toolChanged();
}

} // namespace korvane
