#pragma once

#include "model/normalized_point.h"

#include <QPoint>
#include <QPointF>
#include <qnamespace.h>

#include <optional>

class QPainter;

namespace korvane {

struct CanvasViewGeometry;
struct KorvaneViewerCanvasInputs;

// One pointer event of the photo view.
struct CanvasPointerEvent
{
    QPointF viewPos; // viewport frame
    QPoint globalPos;
    std::optional<NormalizedPoint> point; // the photo point under the pointer; none off the photo
    Qt::KeyboardModifiers modifiers;
};

// An input mode of the photo view, as Gwenview's image view has tools: its own state, its
// handlers for the events the view forwards to it, and what it draws over the view.
//
// The view owns its tools. It hands each primary press to one tool (review modes first, then
// the edit tool; `KorvaneViewerCanvas::toolForPress`) and that press's moves and release to
// the same tool; hovers, cancelled presses and new inputs go to every tool. A tool calls the
// workspace's callbacks last in a handler: a callback may hand the view new inputs.
class CanvasTool
{
public:
    virtual ~CanvasTool() = default;

    virtual void pointerDown(const CanvasPointerEvent & /*press*/) { }
    // A move of the press this tool took. True when it dragged an item of the tool's own, so
    // that the view does not take the move as the place to zoom about.
    virtual bool pointerMove(const CanvasPointerEvent & /*move*/) { return false; }
    virtual void pointerUp(const CanvasPointerEvent & /*release*/) { }
    // The press ended without a release: another window or a popup took the mouse, or the
    // view was hidden.
    virtual void pointerCancel() { }
    // The mouse moved over the view with no button down.
    virtual void hover(const CanvasPointerEvent & /*event*/) { }
    // The workspace handed new inputs; `previous` are the ones they replaced.
    virtual void inputsChanged(const KorvaneViewerCanvasInputs & /*previous*/) { }
    // The cursor the tool asks for now; the first tool that asks wins.
    virtual std::optional<Qt::CursorShape> cursor() const { return std::nullopt; }
    // An overlay over the view in viewport coordinates, drawn after the review layer and left
    // out of the captured view (a hover's glow).
    virtual void paint(QPainter & /*painter*/, const CanvasViewGeometry & /*view*/) const { }
};

} // namespace korvane
