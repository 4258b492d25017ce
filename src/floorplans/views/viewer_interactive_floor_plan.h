#pragma once

#include "floorplans/viewer_floor_plan_context.h"
#include "floorplans/views/viewer_floor_plan_targets.h"

#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane {

class KorvaneCaptureThumbnail;
class ViewerFloorPlanConnectionPainter;
class ViewerFloorPlanIconButton;

// What an interactive floor plan shows and whom it tells.
struct ViewerInteractiveFloorPlanInputs
{
    ViewerCapture floorPlan;
    QList<ViewerFloorPlanAnchor> anchors; // the shown photo's links; may be empty
    std::optional<QHash<QString, QStringList>> photoCaptureIdsByMarkerId;
    std::optional<QSet<QString>> visibleLayerIds; // none: the document's own flags
    QSet<QString> measuredMarkerIds; // measure markers drawn with a check mark
    std::function<void(const ViewerFloorPlanTarget &)> onTargetTap;
    bool acceptingTargetsOnly = false; // targets that take no photos cannot be hit
    // Without it the view takes no drops.
    std::function<void(const ViewerCapture &, const ViewerFloorPlanTarget &)> onDrop;
    // The caller's veto; nothing counts as yes.
    std::function<std::optional<bool>(const ViewerCapture &, const ViewerFloorPlanTarget &)>
        canDrop;
    // The capture a drag of the project tree names.
    std::function<std::optional<ViewerCapture>(const QString &captureId)> draggedCapture;
};

// A zoomable view of one floor plan: the plan's picture on white with its overlays, the
// shown photo's anchors, and the target under the pointer or under a dragged photo marked.
// A tap on a target reports it; a photo of the plan's project dragged from the project tree
// onto a target that takes it is handed to `onDrop`. Targets and their captions are laid out
// once per plan and view size. Zoom runs from 1 to 12 (the wheel by a factor of e per 180
// pixels); a drag pans; the fit button, a resize and another plan reset both.
class ViewerInteractiveFloorPlan : public QWidget
{
public:
    static constexpr double kMaximumZoom = 12;

    explicit ViewerInteractiveFloorPlan(
        ViewerInteractiveFloorPlanInputs inputs, QWidget *parent = nullptr);
    ~ViewerInteractiveFloorPlan() override;

    void setInputs(ViewerInteractiveFloorPlanInputs inputs);
    const ViewerInteractiveFloorPlanInputs &inputs() const { return m_inputs; }

    double zoom() const;
    const QTransform &transform() const { return m_transform; }
    void setTransform(const QTransform &transform);
    void resetView();
    std::optional<ViewerFloorPlanTarget> hoveredTarget() const { return m_hovered; }
    std::optional<ViewerFloorPlanTarget> dropTarget() const { return m_dropTarget; }

    // The target at a point of this widget (through the inverse of zoom and pan).
    std::optional<ViewerFloorPlanTarget> targetAt(const QPointF &localPos);
    // The target at a global position; none outside the view.
    std::optional<ViewerFloorPlanTarget> targetAtGlobal(const QPointF &globalPos);
    // Whether `photo` may be dropped on `target`.
    bool mayDrop(
        const ViewerCapture &photo, const std::optional<ViewerFloorPlanTarget> &target) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildPicture();
    void placeContent();
    void updateHighlight();
    void setHovered(std::optional<ViewerFloorPlanTarget> target);
    void setDropTarget(std::optional<ViewerFloorPlanTarget> target);
    const ViewerFloorPlanHitLayout &hitLayout();
    std::optional<ViewerCapture> draggedPhoto(const QDropEvent *event) const;
    void zoomAround(const QPointF &localPos, double factor);

    ViewerInteractiveFloorPlanInputs m_inputs;
    QTransform m_transform;
    QWidget *m_area = nullptr;
    KorvaneCaptureThumbnail *m_picture = nullptr;
    ViewerFloorPlanConnectionPainter *m_points = nullptr;
    ViewerFloorPlanConnectionPainter *m_highlight = nullptr;
    ViewerFloorPlanIconButton *m_fitButton = nullptr;
    std::optional<ViewerFloorPlanTarget> m_hovered;
    std::optional<ViewerFloorPlanTarget> m_dropTarget;
    bool m_dragHovering = false;
    std::optional<ViewerFloorPlanHitLayout> m_layout;
    QSize m_lastSize;
    std::optional<QPointF> m_pressPos;
    bool m_panning = false;
};

} // namespace korvane
