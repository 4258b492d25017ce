#pragma once

#include "base/failure.h"
#include "base/guarded_call.h"
#include "canvas/canvas_layer_cache.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/canvas_zoom_animation.h"
#include "canvas/edit_drag_target.h"
#include "canvas/prepared_photo_links.h"
#include "canvas/sketch_selection.h"
#include "canvas/viewer_canvas_inputs.h"
#include "model/measurement_document.h"
#include "model/normalized_point.h"
#include "review/review_rows.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QPainter;

namespace korvane {

class CanvasEditTool;
class CanvasPanTool;
class CanvasReviewMenu;
class CanvasReviewTool;
class CanvasTool;
class CommentPlacementTool;
class PhotoLinkHoverTool;
class RequestMoveTool;
class ReviewLineTool;
struct CanvasPointerEvent;

enum class CanvasFailure { notReady, encodingFailed };

class CanvasException : public KindedFailure<CanvasFailure>
{
public:
    using KindedFailure::KindedFailure;
};

// The interactive photo view of one capture: the photo with its measurement document and
// review overlay, zoomed, panned and turned in quarter turns, with a mini map. The view
// owns its transform (canvas frame to viewport: a uniform scale and a translation) and
// keeps it constrained so the photo never leaves an empty band beside it.
//
// Input goes to tools, one per mode, each with its own state and overlay: the review modes
// (drawing a missing-measurement line, placing a comment, moving a request), the edit
// session's tools, the pan tool with its clicks, and the photo-link hover. The view picks
// the tool a press goes to (`toolForPress`) and forwards the press's events to it; the
// review menu of the secondary button starts review modes.
//
// Painting caches the photo and document layer for the current scale and turn, over a
// margin around the visible part, so panning only blits it; zooming redraws.
class KorvaneViewerCanvas : public QWidget, private CanvasToolHost
{
public:
    static constexpr int kZoomAnimationMs = CanvasZoomAnimation::kDurationMs;
    static constexpr double kWheelScaleFactor = 1800;
    static constexpr double kMiniMapMaxWidth = 180;
    static constexpr double kMiniMapMaxHeight = 130;
    static constexpr double kMiniMapInset = 14;
    static constexpr double kMaxCaptureSide = 8192;

    explicit KorvaneViewerCanvas(QWidget *parent = nullptr);
    ~KorvaneViewerCanvas() override;

    void setInputs(KorvaneViewerCanvasInputs inputs);
    const KorvaneViewerCanvasInputs &inputs() const override { return m_inputs; }

    void fit(bool animated = true);
    void zoomBy(double factor);
    void rotateClockwise();
    void focusLineIndex(int index);
    void focusNormalizedPoint(const NormalizedPoint &point);
    void centerOnCanvasPoint(const QPointF &canvasPos);
    QPointF imageToViewport(const QPointF &canvasPos) const
    {
        return m_view.transform.mapToViewport(canvasPos);
    }
    std::optional<NormalizedPoint> normalizedPointFromGlobal(const QPoint &globalPos) const;
    // The visible view (background, photo, overlays, sketch and review; no mini map) as PNG
    // at up to twice the resolution, at most 8192 pixels on the longer side. Throws
    // CanvasException before the view is laid out or when encoding fails.
    QByteArray captureVisibleViewportPng();

    // View state, for the workspace and tests.
    const CanvasViewGeometry &view() const override { return m_view; }
    const CanvasTransform &transform() const { return m_view.transform; }
    double fitScale() const { return m_fitScale; }
    double relativeZoom() const { return m_view.relativeZoom; }
    QRectF visibleRect() const { return m_visibleRect; }
    QSizeF sourceSize() const { return m_view.sourceSize; }
    QSizeF canvasSize() const { return m_view.canvasSize; }
    int quarterTurns() const { return m_view.quarterTurns; }
    bool isPhotoDecoded() const { return !m_photo.image.isNull(); }
    bool isZoomAnimating() const { return m_zoom.isRunning(); }
    QRectF miniMapRect() const;
    // Sets the transform at once (constrained), as a pan or an animation tick does.
    void setTransform(const CanvasTransform &transform);

    // Photo point under a viewport point; none off the photo.
    std::optional<NormalizedPoint> normalizedPointAt(const QPointF &viewPos) const
    {
        return m_view.normalizedPointAt(viewPos);
    }

    // Photo links: the document marker under a viewport point, the current hover, and
    // where the link to a given capture is on screen.
    std::optional<SketchMarker> photoLinkAt(const QPointF &viewPos) const;
    // The floor-plan marker under a viewport point; unlinked edited markers only when asked.
    std::optional<PreparedPhotoLink> preparedPhotoLinkAt(
        const QPointF &viewPos, bool includeUnlinked) const;
    const std::optional<PhotoLinkHoverData> &photoLinkHover() const;
    std::optional<PhotoLinkHoverData> photoLinkForTarget(const QString &targetCaptureId) const;
    // Drawing scale of document markers in viewport units.
    double markerViewportScale() const { return m_view.markerViewportScale(); }

    // Review placement: cancels a line being drawn, a comment being placed or moved and a
    // request being moved (false when none was pending); the workspace asks before it
    // replaces the capture.
    bool cancelReviewPlacement();
    bool hasPendingReviewInteraction() const;

    // Review placement state, for tests and the gallery.
    bool isDrawingReviewLine() const;
    const std::optional<ReviewPoint> &commentAnchor() const;
    const std::optional<ReviewPoint> &commentLabel() const;
    const std::optional<ReviewLineGeometry> &movedRequestGeometry() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The photo decoded from the inputs' bytes; the ticket drops a late decode of older ones.
    struct DecodedPhoto
    {
        QImage image;
        bool failed = false;
        quint64 ticket = 0;
    };
    // The press in progress.
    struct Press
    {
        bool down = false; // a pointer is down on the view
        CanvasTool *tool = nullptr; // the tool the primary press went to
        std::optional<QPointF> panLast; // where the drag last panned the view from
        bool onMiniMap = false; // the press drags the mini map's frame
    };

    // CanvasToolHost: what the tools see of the view.
    CanvasToolHost &toolHost() { return *this; }
    QWidget &widget() override { return *this; }
    void toolChanged() override;
    bool isPointerPressed() const override { return m_press.down; }
    bool isViewIdle() const override;
    // Failures caught at the view's Qt boundaries go to the inputs' onError.
    FailureReporter errorReporter() override;

    // The tools: review modes in the order a press tries them, then every tool.
    std::array<CanvasReviewTool *, 3> reviewTools() const;
    std::array<CanvasTool *, 6> tools() const;
    CanvasTool &toolForPress(const CanvasPointerEvent &press) const;

    // Pointer input (viewer_canvas_input.cpp).
    CanvasPointerEvent pointerEventOf(const QPointF &viewPos, const QPoint &globalPos,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Runs the body of a pointer handler; after a failure the edit gesture stops there, so
    // later events of the same press never drive a session in an unknown state.
    void guardPointerInput(const std::function<void()> &work);
    void handlePointerDown(QMouseEvent *event);
    void handlePointerMove(QMouseEvent *event);
    void handlePointerUp(QMouseEvent *event);
    void handlePointerCancel();
    void handleHover(const CanvasPointerEvent &event);
    void updateCursor();
    bool isPanningMiniMapAt(const QPointF &viewPos) const;
    void navigateMiniMap(const QPointF &viewPos);

    void decodePhoto();
    void scheduleFitIfNeeded();
    void animateTo(const CanvasTransform &target);
    void recomputeSizes();
    void subscribeToEditSession();

    void paintScene(QPainter &painter, const QRectF &canvasClip, bool withReview) const;
    void paintDocumentLayer(QPainter &painter) const;
    void paintReviewLayer(QPainter &painter) const;
    void paintMiniMap(QPainter &painter) const;

    KorvaneViewerCanvasInputs m_inputs;
    DecodedPhoto m_photo;
    CanvasViewGeometry m_view;
    double m_fitScale = 1;
    QRectF m_visibleRect; // as last published
    std::optional<QString> m_fittedCaptureId;
    bool m_fitScheduled = false;
    CanvasZoomAnimation m_zoom;
    std::optional<QPointF> m_zoomFocalPoint; // the last mouse position
    CanvasLayerCache m_layerCache;
    QMetaObject::Connection m_editConnection;
    Press m_press;

    std::unique_ptr<ReviewLineTool> m_reviewLine;
    std::unique_ptr<CommentPlacementTool> m_commentPlacement;
    std::unique_ptr<RequestMoveTool> m_requestMove;
    std::unique_ptr<CanvasPanTool> m_panTool;
    std::unique_ptr<CanvasEditTool> m_editTool;
    std::unique_ptr<PhotoLinkHoverTool> m_photoLinks;
    std::unique_ptr<CanvasReviewMenu> m_reviewMenu;
};

} // namespace korvane
