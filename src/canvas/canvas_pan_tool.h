#pragma once

#include "canvas/canvas_tool.h"

namespace korvane {

class CanvasToolHost;

// Presses in view mode and with the edit session's pan tool. The view pans with the drag;
// a press released within a few units of where it went down is a click, which opens the
// photo link or floor-plan marker under it, else taps a plan note, else selects the nearest
// line (Control adds to the selection).
class CanvasPanTool : public CanvasTool
{
public:
    explicit CanvasPanTool(CanvasToolHost &host)
        : m_host(host)
    {
    }

    void pointerDown(const CanvasPointerEvent &press) override;
    bool pointerMove(const CanvasPointerEvent &move) override;
    void pointerUp(const CanvasPointerEvent &release) override;
    void pointerCancel() override;

private:
    void click(const CanvasPointerEvent &release);
    // The tappable overlay element (a text note) under a viewport point; true when one took it.
    bool tapPlanOverlayAt(const QPointF &viewPos);
    void selectLineAt(const QPointF &viewPos, bool additive);

    CanvasToolHost &m_host;
    std::optional<QPointF> m_downPosition; // a possible click
};

} // namespace korvane
