#pragma once

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_review_tool.h"
#include "review/review_rows.h"

namespace korvane {

class CanvasToolHost;

// Moving a missing-measurement request: a primary press near a request's line grabs its
// start, its end or the whole line; the line follows the drag, and the release hands the
// new geometry to the workspace when it changed. A cancelled press changes nothing.
class RequestMoveTool : public CanvasReviewTool
{
public:
    explicit RequestMoveTool(CanvasToolHost &host)
        : m_host(host)
    {
    }

    const std::optional<ReviewLineGeometry> &movedGeometry() const { return m_movedGeometry; }

    // Only while the workspace takes moves, and never a withdrawn request (nor a resolved one
    // for a user who may not edit).
    bool takesPress(const CanvasPointerEvent &press) const override;
    bool isPending() const override { return m_request.has_value(); }
    void cancel() override { clear(); }
    void addReviewDrafts(ViewerReviewPainter &review) const override;

    void pointerDown(const CanvasPointerEvent &press) override;
    bool pointerMove(const CanvasPointerEvent &move) override;
    void pointerUp(const CanvasPointerEvent &release) override;
    void pointerCancel() override;
    // Another capture or reviewer ends the move.
    void inputsChanged(const KorvaneViewerCanvasInputs &previous) override;

private:
    std::optional<RequestGrab> grabAt(const CanvasPointerEvent &press) const;
    void clear();

    CanvasToolHost &m_host;
    std::optional<MissingMeasurementRequest> m_request;
    std::optional<ReviewLineGeometry> m_movedGeometry;
    std::optional<ReviewPoint> m_moveStart;
    int m_handle = 0; // as RequestGrab::handle
};

} // namespace korvane
