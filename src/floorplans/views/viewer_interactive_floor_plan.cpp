/*
 * Shows a floor plan that can be zoomed, panned, hovered, tapped and given photos by drag and
 * drop. Zoom and pan live in one transform: wheel, drag and resize change it through setTransform,
 * which clamps it and has placeContent move the picture, anchor points and highlight together.
 * Pointer positions go the other way, through the inverse transform into a hit layout that is
 * built on demand and dropped when the size or the targets change. Hovered target and drop target
 * are kept apart, and the drop target wins the highlight.
 */
#include "floorplans/views/viewer_interactive_floor_plan.h"

#include "canvas/capture_thumbnail.h"
#include "floorplans/overlays/viewer_floor_plan_overlay_layer.h"
#include "floorplans/views/viewer_floor_plan_connection_painter.h"
#include "floorplans/views/viewer_floor_plan_icon_button.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/tree/project_tree_capture_tile.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// A wheel turn of this many logical pixels scales the plan by a factor of e.
constexpr double kPixelsPerZoomE = 180;
// One wheel notch (120 eighths of a degree) scrolls this many logical pixels.
constexpr double kPixelsPerNotch = 60;
// Decoded at the plan's own width, within what a screen of the plan can use.
constexpr int kMaximumDecodeWidth = 4096;
constexpr int kFitButtonSide = 28;
constexpr int kFitButtonMargin = 4;
// The Material Icons glyph "zoom_out_map".
constexpr char16_t kFitGlyph = 0xe56b;
// The highlight of a target that will take the dragged photo.
const QColor kDropGreen(0x2e, 0x7d, 0x32);

// Works on its own copy, so the caller's plan keeps its flags. A given set overrules the document:
// a layer missing from it is hidden, and an empty set hides every layer.
KorvaneCapture withShownLayers(KorvaneCapture plan, const std::optional<QSet<QString>> &shown)
{
    if (shown) {
        for (SketchLayer &layer : plan.document.layers) {
            layer.isVisible = shown->contains(layer.id);
        }
    }
    return plan;
}

double aspectRatioOf(const KorvaneCapture &plan)
{
    return plan.imageHeight > 0 ? double(plan.imageWidth) / double(plan.imageHeight) : 0.0;
}

} // namespace

// The other children are made before rebuildPicture, because placeContent positions them too.
// Siblings stack in creation order, so the highlight lies over the anchor points.
ViewerInteractiveFloorPlan::ViewerInteractiveFloorPlan(
    ViewerInteractiveFloorPlanInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setMouseTracking(true);
    setAcceptDrops(true);
    setCursor(Qt::OpenHandCursor);
    m_area = new QWidget(this);
    m_area->setObjectName(u"viewer-floor-plan-context-interactive"_s);
    // Mouse events fall through the picture layers to this widget. The fit button is a direct
    // child of the widget and still gets its clicks.
    m_area->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_points = new ViewerFloorPlanConnectionPainter(m_area);
    m_points->setObjectName(u"viewer-floor-plan-context-points"_s);
    m_highlight = new ViewerFloorPlanConnectionPainter(m_area);
    m_highlight->setObjectName(u"viewer-floor-plan-target-highlight"_s);
    m_fitButton = new ViewerFloorPlanIconButton(kFitGlyph, u"Prilagodi tloris oknu"_s,
        u"viewer-floor-plan-context-fit"_s, kFitButtonSide, this);
    connect(m_fitButton, &QAbstractButton::clicked, this, [this] { resetView(); });
    rebuildPicture();
}

ViewerInteractiveFloorPlan::~ViewerInteractiveFloorPlan() = default;

// Compares before it moves, since the old inputs are gone afterwards. Another plan, layer set or
// measured set rebuilds the picture; these or other photo links drop the hit layout; a change of
// anchors alone only needs the new placement.
void ViewerInteractiveFloorPlan::setInputs(ViewerInteractiveFloorPlanInputs inputs)
{
    const bool otherPlan = inputs.floorPlan.capture.id != m_inputs.floorPlan.capture.id;
    const bool otherPicture = otherPlan || inputs.floorPlan != m_inputs.floorPlan
        || inputs.visibleLayerIds != m_inputs.visibleLayerIds
        || inputs.measuredMarkerIds != m_inputs.measuredMarkerIds;
    const bool otherTargets =
        otherPicture || inputs.photoCaptureIdsByMarkerId != m_inputs.photoCaptureIdsByMarkerId;
    m_inputs = std::move(inputs);
    if (otherPlan) {
        m_transform.reset();
        m_hovered.reset();
        m_dropTarget.reset();
    }
    if (otherTargets) {
        m_layout.reset();
    }
    if (otherPicture) {
        rebuildPicture();
    } else {
        placeContent();
    }
}

double ViewerInteractiveFloorPlan::zoom() const
{
    return std::max(std::abs(m_transform.m11()), std::abs(m_transform.m22()));
}

void ViewerInteractiveFloorPlan::setTransform(const QTransform &transform)
{
    // Zoom stays within 1..12 and the plan keeps covering the view.
    const double scale = std::clamp(
        std::max(std::abs(transform.m11()), std::abs(transform.m22())), 1.0, kMaximumZoom);
    // The farthest the plan may move left or up before a gap opens at the right or bottom edge. A
    // view 400 wide at scale 2 gives -400, so the horizontal offset stays in -400..0; at scale 1
    // only 0 remains.
    const double minX = width() - width() * scale;
    const double minY = height() - height() * scale;
    m_transform =
        QTransform(scale, 0, 0, scale, std::clamp(transform.dx(), std::min(minX, 0.0), 0.0),
            std::clamp(transform.dy(), std::min(minY, 0.0), 0.0));
    placeContent();
}

void ViewerInteractiveFloorPlan::resetView()
{
    m_transform.reset();
    placeContent();
}

// Built on first use after a reset, so a run of resizes or input changes costs no layouts in
// between. The reference holds only until the layout is next dropped.
const ViewerFloorPlanHitLayout &ViewerInteractiveFloorPlan::hitLayout()
{
    if (!m_layout) {
        const KorvaneCapture &plan = m_inputs.floorPlan.capture;
        m_layout.emplace(plan,
            viewerFloorPlanTargets(
                plan, m_inputs.photoCaptureIdsByMarkerId, m_inputs.visibleLayerIds),
            QSizeF(size()));
    }
    return *m_layout;
}

std::optional<ViewerFloorPlanTarget> ViewerInteractiveFloorPlan::targetAt(const QPointF &localPos)
{
    if (width() <= 0 || height() <= 0) {
        return std::nullopt;
    }
    // The layout knows nothing of zoom and pan. With scale 2 and offset -100, a pointer at x 50
    // maps to (50 + 100) / 2 = 75. The scale is at least 1, so the inverse exists.
    const QPointF planViewPos = m_transform.inverted().map(localPos);
    return hitLayout().hitTest(planViewPos, zoom(), m_inputs.acceptingTargetsOnly);
}

std::optional<ViewerFloorPlanTarget> ViewerInteractiveFloorPlan::targetAtGlobal(
    const QPointF &globalPos)
{
    const QPointF local = mapFromGlobal(globalPos);
    if (!QRectF(rect()).contains(local)) {
        return std::nullopt;
    }
    return targetAt(local);
}

// The view's own checks come first, so the caller's veto is asked only about a photo of this
// project over a target that accepts photos.
bool ViewerInteractiveFloorPlan::mayDrop(
    const ViewerCapture &photo, const std::optional<ViewerFloorPlanTarget> &target) const
{
    if (!target || !target->acceptsPhotos || !m_inputs.onDrop
        || photo.capture.kind != KorvaneCaptureKind::photo
        || photo.capture.projectId != m_inputs.floorPlan.capture.projectId) {
        return false;
    }
    return !m_inputs.canDrop || m_inputs.canDrop(photo, *target).value_or(true);
}

void ViewerInteractiveFloorPlan::rebuildPicture()
{
    delete m_picture;
    const KorvaneCapture &plan = m_inputs.floorPlan.capture;
    const KorvaneCapture shown = withShownLayers(plan, m_inputs.visibleLayerIds);
    // An image 6000 wide is decoded at 4096, one 800 wide at 800, and a width of 0 still asks for
    // 1.
    const int decodeWidth = int(std::clamp<qint64>(plan.imageWidth, 1, kMaximumDecodeWidth));
    m_picture = new KorvaneCaptureThumbnail(shown, m_inputs.floorPlan.sourcePath,
        size().expandedTo(QSize(1, 1)), ThumbnailFit::contain, decodeWidth, m_area);
    m_picture->setMeasuredAnchorIds(m_inputs.measuredMarkerIds);
    m_picture->setFloorPlanOverlays(
        ViewerFloorPlanOverlayLayer::forCapture(shown, m_inputs.measuredMarkerIds));
    // A new child lands on top of its siblings and stays hidden in a parent that is already
    // visible, so it is put below the points and highlight and shown explicitly.
    m_picture->lower();
    m_picture->show();
    placeContent();
}

// Zooming resizes the picture and both painters to the transformed view rectangle, and the area
// clips what sticks out. A 400 by 300 view at scale 2 with offset (-100, -50) gives 800 by 600 at
// (-100, -50).
void ViewerInteractiveFloorPlan::placeContent()
{
    const bool drawable = width() > 0 && height() > 0;
    m_area->setVisible(drawable);
    if (!drawable) {
        return;
    }
    m_area->setGeometry(rect());
    const QRect content = m_transform.mapRect(QRectF(rect())).toAlignedRect();
    m_picture->setFixedSize(content.size());
    m_picture->move(content.topLeft());
    m_points->setGeometry(content);
    m_highlight->setGeometry(content);
    QList<NormalizedPoint> anchorPoints;
    for (const ViewerFloorPlanAnchor &anchor : m_inputs.anchors) {
        anchorPoints << anchor.position;
    }
    const double aspect = aspectRatioOf(m_inputs.floorPlan.capture);
    m_points->setPoints(anchorPoints, aspect, themeOf(this).colorScheme.primary);
    updateHighlight();
    m_fitButton->move(width() - m_fitButton->width() - kFitButtonMargin,
        height() - m_fitButton->height() - kFitButtonMargin);
    m_fitButton->raise();
}

// Green needs both a drag over the view and a drop target, which the drag handlers set only after
// mayDrop agreed. With no target the empty list clears the marker.
void ViewerInteractiveFloorPlan::updateHighlight()
{
    const std::optional<ViewerFloorPlanTarget> &target = m_dropTarget ? m_dropTarget : m_hovered;
    const QColor color =
        m_dragHovering && m_dropTarget ? kDropGreen : themeOf(this).colorScheme.primary;
    m_highlight->setPoints(
        target ? QList<NormalizedPoint>{ target->position } : QList<NormalizedPoint>(),
        aspectRatioOf(m_inputs.floorPlan.capture), color);
}

void ViewerInteractiveFloorPlan::setHovered(std::optional<ViewerFloorPlanTarget> target)
{
    const auto idOf = [](const std::optional<ViewerFloorPlanTarget> &t) {
        return t ? std::optional(t->id) : std::nullopt;
    };
    // Comparing ids keeps pointer moves within one target from touching the cursor or the
    // highlight. Two empty targets count as equal.
    if (idOf(target) == idOf(m_hovered)) {
        return;
    }
    m_hovered = std::move(target);
    setCursor(m_hovered ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    updateHighlight();
}

void ViewerInteractiveFloorPlan::setDropTarget(std::optional<ViewerFloorPlanTarget> target)
{
    const auto idOf = [](const std::optional<ViewerFloorPlanTarget> &t) {
        return t ? std::optional(t->id) : std::nullopt;
    };
    if (idOf(target) == idOf(m_dropTarget)) {
        return;
    }
    m_dropTarget = std::move(target);
    updateHighlight();
}

void ViewerInteractiveFloorPlan::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.reset();
    // The first resize event finds an invalid last size, so a transform set before it is clamped
    // but kept. Only later changes of size schedule the reset.
    const bool resized = m_lastSize.isValid() && m_lastSize != size();
    m_lastSize = size();
    setTransform(m_transform);
    if (resized) {
        // After the frame at the new size, as the view was being laid out when it changed.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                resetView();
            }
        });
    }
}

void ViewerInteractiveFloorPlan::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void ViewerInteractiveFloorPlan::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position();
        m_panning = false;
        event->accept();
    }
}

// Until the drag distance is reached the press position stays put, so slow moves add up. With a
// distance of 10, straight moves to 4, 8 and 12 pixels pan only at the third, by the whole 12;
// after that each step counts from the last position.
void ViewerInteractiveFloorPlan::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressPos && (event->buttons() & Qt::LeftButton)) {
        const QPointF delta = event->position() - *m_pressPos;
        if (m_panning || delta.manhattanLength() >= QApplication::startDragDistance()) {
            m_panning = true;
            setCursor(Qt::ClosedHandCursor);
            // Multiplied on the right, the shift applies after the scale, so the plan follows the
            // pointer pixel for pixel at every zoom.
            setTransform(m_transform * QTransform::fromTranslate(delta.x(), delta.y()));
            m_pressPos = event->position();
        }
        return;
    }
    setHovered(targetAt(event->position()));
}

// A press that never became a pan is a tap, and its target is the one under the release point, not
// the press point.
void ViewerInteractiveFloorPlan::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPos) {
        return;
    }
    const bool tapped = !m_panning;
    m_pressPos.reset();
    m_panning = false;
    setCursor(m_hovered ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    if (!tapped) {
        return;
    }
    if (const auto target = targetAt(event->position()); target && m_inputs.onTargetTap) {
        const auto onTap = m_inputs.onTargetTap; // the call may replace this view
        onTap(*target);
    }
}

void ViewerInteractiveFloorPlan::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

// Moves the pointer position to the origin, scales there and moves back, so the plan point under
// the pointer stays put. From zoom 1 at x 100, factor 2 gives offset -100, and 100 maps to 200 -
// 100 = 100. Near an edge the clamp in setTransform can still shift it.
void ViewerInteractiveFloorPlan::zoomAround(const QPointF &localPos, double factor)
{
    const double current = zoom();
    const double next = std::clamp(current * factor, 1.0, kMaximumZoom);
    // What is left of the factor after clamping: from zoom 10, a factor of 1.5 stops at 12 and
    // applies 1.2. The raw factor would make the offset drift at the limit.
    const double applied = next / current;
    setTransform(m_transform * QTransform::fromTranslate(-localPos.x(), -localPos.y())
        * QTransform::fromScale(applied, applied)
        * QTransform::fromTranslate(localPos.x(), localPos.y()));
}

// A pixel distance, if the device reports one, goes before the wheel angle. One notch is 120 / 120
// * 60 = 60 pixels, a factor of exp(60 / 180), about 1.4.
void ViewerInteractiveFloorPlan::wheelEvent(QWheelEvent *event)
{
    const double pixels = !event->pixelDelta().isNull()
        ? double(event->pixelDelta().y())
        : event->angleDelta().y() / 120.0 * kPixelsPerNotch;
    if (pixels != 0) {
        zoomAround(event->position(), std::exp(pixels / kPixelsPerZoomE));
    }
    event->accept();
}

std::optional<ViewerCapture> ViewerInteractiveFloorPlan::draggedPhoto(const QDropEvent *event) const
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    // Not a drag of another window's tree, which names a capture of its own project.
    const auto *source = qobject_cast<const QWidget *>(event->source());
    if (!id || (source && source->window() != window()) || !m_inputs.draggedCapture) {
        return std::nullopt;
    }
    return m_inputs.draggedCapture(*id);
}

// Judges the photo alone, not the target: Qt sends moves and the drop only after an accepted
// enter, and the pointer may reach a target later.
void ViewerInteractiveFloorPlan::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<ViewerCapture> photo = draggedPhoto(event);
    if (!m_inputs.onDrop || !photo || photo->capture.kind != KorvaneCaptureKind::photo
        || photo->capture.projectId != m_inputs.floorPlan.capture.projectId) {
        event->ignore();
        return;
    }
    m_dragHovering = true;
    event->acceptProposedAction();
    const auto target = targetAt(event->position());
    setDropTarget(mayDrop(*photo, target) ? target : std::nullopt);
}

void ViewerInteractiveFloorPlan::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<ViewerCapture> photo = draggedPhoto(event);
    if (!photo) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto target = targetAt(event->position());
    setDropTarget(mayDrop(*photo, target) ? target : std::nullopt);
}

void ViewerInteractiveFloorPlan::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dragHovering = false;
    setDropTarget(std::nullopt);
}

// Finds the target afresh at the drop point. Qt sends no leave event after a drop, so the drag
// state is cleared here, before a refusal returns and before onDrop runs.
void ViewerInteractiveFloorPlan::dropEvent(QDropEvent *event)
{
    const std::optional<ViewerCapture> photo = draggedPhoto(event);
    const auto target = targetAt(event->position());
    m_dragHovering = false;
    setDropTarget(std::nullopt);
    if (!photo || !mayDrop(*photo, target)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto onDrop = m_inputs.onDrop; // the call may replace this view
    onDrop(*photo, *target);
}

} // namespace korvane
