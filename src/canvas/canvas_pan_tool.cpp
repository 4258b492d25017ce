/*
 * Tells clicks from pans and hands a click to the first taker: a photo link or floor-plan marker,
 * then a plan overlay, then line selection. A press stores its position in the view, a long enough
 * move or a cancel drops it, and a release clicks only if it is still there. Moving the view
 * itself is not done here.
 */
#include "canvas/canvas_pan_tool.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/floor_plan_overlay_layer.h"
#include "canvas/photo_link_lookup.h"
#include "canvas/viewer_canvas_inputs.h"

#include <QWidget>

#include <cmath>
#include <utility>

namespace korvane {

void CanvasPanTool::pointerDown(const CanvasPointerEvent &press)
{
    m_downPosition = press.viewPos;
}

bool CanvasPanTool::pointerMove(const CanvasPointerEvent &move)
{
    if (m_downPosition) {
        const QPointF moved = move.viewPos - *m_downPosition;
        // Measured from the press, not from the last move, and a dropped position does not come
        // back, so returning to the start is still a pan. A move by (3, 4) is 5 units and stays a
        // click; (5, 5) is about 7.07 and does not.
        if (std::hypot(moved.x(), moved.y()) > kClickSlop) {
            m_downPosition.reset(); // a pan; no click follows
        }
    }
    return false;
}

void CanvasPanTool::pointerUp(const CanvasPointerEvent &release)
{
    // The position is cleared before the click runs, so the tool is ready for a new press whatever
    // the callbacks do.
    if (std::exchange(m_downPosition, std::nullopt)) {
        click(release);
    }
}

void CanvasPanTool::pointerCancel()
{
    m_downPosition.reset();
}

void CanvasPanTool::click(const CanvasPointerEvent &release)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    const std::optional<SketchMarker> link = photoLinkUnder(inputs, view, release.viewPos);
    std::optional<PreparedPhotoLink> prepared;
    if (!link) {
        // Edited floor-plan markers open even without a photo when the workspace can open
        // them.
        prepared = preparedPhotoLinkUnder(
            inputs, view, release.viewPos, static_cast<bool>(inputs.onOpenFloorPlanMarker));
    }
    // An edited marker is opened by its id and ends the click; one that is not edited goes on to
    // its target capture below.
    if (prepared && prepared->edited && inputs.onOpenFloorPlanMarker) {
        invokeCallback(inputs.onOpenFloorPlanMarker, prepared->id);
        return;
    }
    const std::optional<QString> target = link ? link->targetCaptureId
        : prepared                             ? prepared->targetCaptureId
                                               : std::nullopt;
    // Without a target or a callback to open it, the click falls through to the overlays and the
    // lines.
    if (target && inputs.onOpenPhotoLink) {
        invokeCallback(inputs.onOpenPhotoLink, *target);
        return;
    }
    if (tapPlanOverlayAt(release.viewPos)) {
        return;
    }
    selectLineAt(release.viewPos, release.modifiers.testFlag(Qt::ControlModifier));
}

bool CanvasPanTool::tapPlanOverlayAt(const QPointF &viewPos)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    if (!inputs.floorPlanOverlays || !hasPositiveSides(view.sourceSize)) {
        return false;
    }
    // Maps the click from the viewport to the canvas and on to the source frame, the frame of the
    // rectangle given to the overlays.
    const QPointF sourcePos =
        view.sourceToCanvas().inverted().map(view.transform.mapToCanvas(viewPos));
    const std::optional<PlanOverlayElement> element =
        inputs.floorPlanOverlays->tappableAt(QRectF(QPointF(0, 0), view.sourceSize), sourcePos);
    if (!element) {
        return false;
    }
    element->onTap(&m_host.widget());
    return true;
}

void CanvasPanTool::selectLineAt(const QPointF &viewPos, bool additive)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    // The transform must be invertible because mapToCanvas runs it backwards.
    if (!inputs.onSelectLine || !hasPositiveSides(view.viewportSize)
        || !hasPositiveSides(view.canvasSize) || !view.transform.isInvertible()) {
        return;
    }
    const QPointF canvasPos = view.transform.mapToCanvas(viewPos);
    // The right and bottom edges are already outside: on a canvas 800 wide, x = 800 is off the
    // photo.
    if (canvasPos.x() < 0 || canvasPos.y() < 0 || canvasPos.x() >= view.canvasSize.width()
        || canvasPos.y() >= view.canvasSize.height()) {
        // Off the photo: clears a selection that is not added to.
        invokeCallback(inputs.onSelectLine, std::nullopt, additive);
        return;
    }
    const QPointF sourcePos = sourcePointFor(canvasPos, view.sourceSize, view.quarterTurns);
    // When no line is near, the empty result is passed on as well, so a click on bare photo
    // reaches the callback just as one off the photo does.
    invokeCallback(inputs.onSelectLine,
        nearestLineAt(
            inputs.document, inputs.hiddenLineIds, sourcePos, view.sourceSize, view.scale()),
        additive);
}

} // namespace korvane
