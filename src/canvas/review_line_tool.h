#pragma once

#include "canvas/canvas_review_tool.h"

namespace korvane {

class CanvasToolHost;

// Drawing a missing-measurement line. The review menu starts it at the right-click; its end
// follows the mouse, and the next primary press far enough from the start finishes it and
// hands the line to the workspace. A press nearer the start is ignored.
class ReviewLineTool : public CanvasReviewTool
{
public:
    explicit ReviewLineTool(CanvasToolHost &host)
        : m_host(host)
    {
    }

    void start(const NormalizedPoint &point);
    bool isDrawing() const { return m_start.has_value(); }

    bool takesPress(const CanvasPointerEvent &) const override { return isDrawing(); }
    bool isPending() const override { return isDrawing(); }
    void cancel() override { clear(); }
    void addReviewDrafts(ViewerReviewPainter &review) const override;

    void pointerDown(const CanvasPointerEvent &press) override;
    void hover(const CanvasPointerEvent &event) override;
    // Another capture, reviewer or photo, or no one to hand a line to, ends the drawing.
    void inputsChanged(const KorvaneViewerCanvasInputs &previous) override;
    std::optional<Qt::CursorShape> cursor() const override;

private:
    void clear();

    CanvasToolHost &m_host;
    std::optional<NormalizedPoint> m_start;
    std::optional<NormalizedPoint> m_end;
};

} // namespace korvane
