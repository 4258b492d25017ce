/*
 * Holds the draft of a line between two presses: start() sets both ends to one point, hover()
 * moves the end, and a far enough press reports the line. Both ends are set and cleared together,
 * and each change notifies the host so that the draft can be shown anew.
 */
#include "canvas/review_line_tool.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/viewer_canvas_inputs.h"
#include "review/review_painter.h"

#include <cmath>

namespace korvane {

void ReviewLineTool::start(const NormalizedPoint &point)
{
    m_start = point;
    m_end = point;
    m_host.toolChanged();
}

void ReviewLineTool::clear()
{
    m_start.reset();
    m_end.reset();
    m_host.toolChanged();
}

void ReviewLineTool::addReviewDrafts(ViewerReviewPainter &review) const
{
    review.start = m_start;
    review.end = m_end;
}

void ReviewLineTool::pointerDown(const CanvasPointerEvent &press)
{
    // The distance is the sum of both offsets, not the straight line: 0.03 across and 0.04 down
    // count as 0.07, not 0.05.
    if (!m_start || !press.point
        || std::abs(m_start->x - press.point->x) + std::abs(m_start->y - press.point->y)
            <= kMinReviewLineLength) {
        return;
    }
    // Copied because clear() resets m_start; the drawing has ended before the callback runs.
    const NormalizedPoint start = *m_start;
    clear();
    invokeCallback(m_host.inputs().onMissingMeasurementDrawn,
        ReviewLineGeometry(reviewPointOf(start), reviewPointOf(*press.point)));
}

void ReviewLineTool::hover(const CanvasPointerEvent &event)
{
    if (isDrawing() && event.point) {
        m_end = event.point;
        m_host.toolChanged();
    }
}

void ReviewLineTool::inputsChanged(const KorvaneViewerCanvasInputs &previous)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    if (previous.captureId != inputs.captureId || previous.reviewActorId != inputs.reviewActorId
        || !isSameBytesObject(previous.imageBytes, inputs.imageBytes)
        || !inputs.onMissingMeasurementDrawn) {
        clear();
    }
}

std::optional<Qt::CursorShape> ReviewLineTool::cursor() const
{
    return isDrawing() ? std::optional<Qt::CursorShape>(Qt::CrossCursor) : std::nullopt;
}

} // namespace korvane
