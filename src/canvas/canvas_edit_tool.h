#pragma once

#include "canvas/canvas_tool.h"
#include "canvas/edit_drag_target.h"

namespace korvane {

class CanvasToolHost;

// The edit session's tools on the photo, over `CanvasEditSession`: select grabs what lies
// under the press and drags it, line draws from the press to the release, area adds a vertex
// per click, and text and marker place one per click (a click moves not at all). A gesture
// lasts from the press to its release or cancellation; a cancelled one puts the document
// back as it was before the drag and drops an unfinished line.
class CanvasEditTool : public CanvasTool
{
public:
    explicit CanvasEditTool(CanvasToolHost &host)
        : m_host(host)
    {
    }

    void pointerDown(const CanvasPointerEvent &press) override;
    bool pointerMove(const CanvasPointerEvent &move) override;
    void pointerUp(const CanvasPointerEvent &release) override;
    void pointerCancel() override;

    // Stops the gesture after a failure and puts the session back, so later events of the
    // same press never drive a session in an unknown state. A failure of this clean-up would
    // only repeat the one already reported, so it is logged.
    void abandon();

    // What the select tool grabs under the press.
    std::optional<ViewerEditDragTarget> hitAt(const CanvasPointerEvent &press) const;

private:
    CanvasToolHost &m_host;
    bool m_gesture = false; // a press on the photo began one
    bool m_moved = false;
};

} // namespace korvane
