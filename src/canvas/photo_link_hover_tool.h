#pragma once

#include "canvas/canvas_tool.h"
#include "canvas/prepared_photo_links.h"
#include "canvas/viewer_canvas_inputs.h"

class QVariantAnimation;

namespace korvane {

class CanvasToolHost;

// The photo link under the mouse: a document marker that leads to another capture, else a
// floor-plan marker. The hovered link glows, pulsing once when the pointer reaches it, and
// the workspace is told of each change of the hover once (then of its end once), so it can
// float a preview of the linked photo beside the marker.
//
// Unlike the other tools it takes no presses: it follows every pointer event of the view,
// and the view asks it to look again whenever the transform, the document or the inputs
// change. A click on a link is the pan tool's.
class PhotoLinkHoverTool : public CanvasTool
{
public:
    static constexpr int kAnimationMs = 700;

    explicit PhotoLinkHoverTool(CanvasToolHost &host);

    const std::optional<PhotoLinkHoverData> &currentHover() const { return m_hover; }
    // Where the link to `targetCaptureId` is on screen: its document marker when that is in
    // view, else the first floor-plan marker (by id) leading there that is in view.
    std::optional<PhotoLinkHoverData> linkForTarget(const QString &targetCaptureId) const;

    // Looks for the link under the mouse again.
    void refresh();
    // The same after the current frame; requests within one frame give one refresh.
    void scheduleRefresh();
    // A hover the workspace was told of ends with the view.
    void viewClosing();

    void pointerEntered(const CanvasPointerEvent &event);
    void pointerLeft();
    // A press ends the hover; its moves are followed; its release looks again after the frame.
    void pointerDown(const CanvasPointerEvent &press) override;
    bool pointerMove(const CanvasPointerEvent &move) override;
    void pointerUp(const CanvasPointerEvent &release) override;
    void pointerCancel() override;
    void hover(const CanvasPointerEvent &event) override;

    // The clicking hand over a link while a click would open it.
    std::optional<Qt::CursorShape> cursor() const override;
    void paint(QPainter &painter, const CanvasViewGeometry &view) const override;

private:
    void setHover(const std::optional<SketchMarker> &marker,
        const std::optional<PreparedPhotoLink> &prepared = std::nullopt);
    void report();
    double animationValue() const;
    double markerHoverRadius() const;
    double preparedHoverRadius(const PreparedPhotoLink &link) const;
    void paintMarkerGlow(QPainter &painter, const CanvasViewGeometry &view) const;
    void paintPreparedGlow(QPainter &painter, const CanvasViewGeometry &view) const;

    CanvasToolHost &m_host;
    QVariantAnimation *m_animation; // owned by the view's widget
    std::optional<QPointF> m_hoverPosition; // the mouse, in the viewport
    std::optional<QPoint> m_hoverGlobalPosition;
    std::optional<SketchMarker> m_hoveredMarker;
    std::optional<PreparedPhotoLink> m_hoveredPrepared;
    std::optional<QPointF> m_hoverPoint; // the hovered marker's centre, in the viewport
    std::optional<PhotoLinkHoverData> m_hover;
    std::optional<PhotoLinkHoverData> m_reportedHover;
    bool m_refreshScheduled = false;
};

} // namespace korvane
