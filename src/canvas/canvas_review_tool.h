#pragma once

#include "canvas/canvas_tool.h"

namespace korvane {

struct ViewerReviewPainter;

// A review mode of the photo view (a line being drawn, a comment being placed, a request
// being moved). While one is pending, primary presses go to it before the edit tool, a drag
// does not pan the view and photo links do not answer the pointer; Escape ends every pending
// mode at once.
class CanvasReviewTool : public CanvasTool
{
public:
    // Whether a primary press belongs to this mode; the view asks the modes in their order.
    virtual bool takesPress(const CanvasPointerEvent &press) const = 0;
    // Whether an interaction of this mode is under way.
    virtual bool isPending() const = 0;
    // Ends the interaction without handing anything to the workspace.
    virtual void cancel() = 0;
    // The mode's drafts in the review layer (a line being drawn, a callout being placed, a
    // request at its new place), which the review painter draws in its own order among the
    // review's items; the captured view holds them too.
    virtual void addReviewDrafts(ViewerReviewPainter & /*review*/) const { }
};

} // namespace korvane
