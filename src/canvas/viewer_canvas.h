#pragma once

#include "base/failure.h"
#include "base/guarded_call.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/edit_drag_target.h"
#include "canvas/prepared_photo_links.h"
#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"
#include "model/normalized_point.h"
#include "review/review_rows.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;
class QPainter;

namespace korvane {

class CanvasEditSession;
class FloorPlanOverlayLayer;
class TarnelIconPictureCache;

// A photo link under the pointer, as the workspace is told of it.
struct PhotoLinkHoverData
{
    QString targetCaptureId;
    QString markerId;
    QPointF globalCenter;
    double radius = 0; // the marker's radius on screen plus a margin of 4

    bool operator==(const PhotoLinkHoverData &) const = default;
};

// Everything the workspace gives the photo view. The workspace hands a new set whenever
// its own state changes; the view compares it with the previous one to decide what to
// keep (zoom and position survive an edit of the shown document, not another photo).
struct KorvaneViewerCanvasInputs
{
    QByteArray imageBytes;
    QString captureId;
    int imageWidth = 0; // the capture's recorded image size
    int imageHeight = 0;
    MeasurementDocument document;
    int quarterTurns = 0; // only the two low bits count
    std::function<void(int)> onQuarterTurnsChanged;
    std::optional<SketchSelection> selection;
    std::function<void(std::optional<int>, bool)> onSelectLine;
    QSet<QString> hiddenLineIds;
    QSet<int> highlightedLineIndices;
    bool dimUnhighlighted = false;
    bool showMeasurementUnits = false;
    CanvasEditSession *editController = nullptr; // not owned
    TarnelIconPictureCache *iconPictures = nullptr; // not owned
    bool showMiniMap = true;
    QList<MissingMeasurementRequest> reviewRequests;
    QList<ReviewComment> reviewComments;
    bool placingComment = false;
    double commentFontSize = 16;
    qint64 commentColor = 0xFFFFFFFF;
    bool canEdit = false;
    std::optional<QString> reviewActorId;
    std::function<void(const QString &)> onOpenPhotoLink;
    std::function<void(const QString &)> onOpenFloorPlanMarker;
    std::function<void(const std::optional<PhotoLinkHoverData> &)> onPhotoLinkHover;
    std::optional<QSet<QString>> availableCaptureIds; // captures links may open; absent: all
    // A floor plan's door, measure and stairs markers, worked out by the floor-plan code, and
    // the photos linked to each marker by its id.
    QList<FloorPlanLinkMarker> floorPlanMarkers;
    QHash<QString, QSet<QString>> anchorPhotoCaptureIds;
    // A floor plan's room badges, text notes and door, measure and stairs markers, laid over
    // the plan image below the document (turning with it) and over the mini map. A tap on a
    // note opens it. None for photos.
    std::shared_ptr<const FloorPlanOverlayLayer> floorPlanOverlays;
    // Clicks of the text and marker tools on the photo.
    std::function<void(const NormalizedPoint &)> onPlaceText;
    std::function<void(const NormalizedPoint &)> onPlaceMarker;
    // Review placement and the review context menu. An absent callback disables its entry.
    std::function<void()> onStartMissingMeasurement;
    std::function<void(const ReviewLineGeometry &)> onMissingMeasurementDrawn;
    std::function<void(const ReviewCommentPresentation &)> onPlaceComment;
    std::function<void(const ReviewComment &)> onEditComment;
    std::function<void(const ReviewComment &, const ReviewCommentPresentation &)> onMoveComment;
    std::function<void(const ReviewComment &)> onWithdrawComment;
    std::function<void(const MissingMeasurementRequest &)> onWithdrawRequest;
    std::function<void(const MissingMeasurementRequest &, const ReviewLineGeometry &)>
        onMoveRequest;
    std::function<void()> onChoosePhotoMeasurement;
    std::function<void()> onReviewPlacementCancelled;
    // A failure the view caught in its own event handling (an edit the session rejected, a
    // callback that threw), for the page's status line to word. Without it the failure is
    // logged. No exception leaves the view's event handlers, slots or timers.
    std::function<void(std::exception_ptr failure)> onError;
    QColor accentColor = QColor(0x5D, 0x5F, 0xEF); // the theme's primary colour
};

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
// Painting caches the photo and document layer for the current scale and turn, over a
// margin around the visible part, so panning only blits it; zooming redraws.
class KorvaneViewerCanvas : public QWidget
{
public:
    static constexpr int kZoomAnimationMs = 220;
    static constexpr double kWheelScaleFactor = 1800;
    static constexpr double kMiniMapMaxWidth = 180;
    static constexpr double kMiniMapMaxHeight = 130;
    static constexpr double kMiniMapInset = 14;
    static constexpr double kMaxCaptureSide = 8192;
    static constexpr int kPhotoLinkAnimationMs = 700;
    static constexpr double kMinPhotoLinkHitRadius = 18; // viewport units

    explicit KorvaneViewerCanvas(QWidget *parent = nullptr);
    ~KorvaneViewerCanvas() override;

    void setInputs(KorvaneViewerCanvasInputs inputs);
    const KorvaneViewerCanvasInputs &inputs() const { return m_inputs; }

    void fit(bool animated = true);
    void zoomBy(double factor);
    void rotateClockwise();
    void focusLineIndex(int index);
    void focusNormalizedPoint(const NormalizedPoint &point);
    void centerOnCanvasPoint(const QPointF &canvasPos);
    QPointF imageToViewport(const QPointF &canvasPos) const
    {
        return m_transform.mapToViewport(canvasPos);
    }
    std::optional<NormalizedPoint> normalizedPointFromGlobal(const QPoint &globalPos) const;
    // The visible view (background, photo, overlays, sketch and review; no mini map) as PNG
    // at up to twice the resolution, at most 8192 pixels on the longer side. Throws
    // CanvasException before the view is laid out or when encoding fails.
    QByteArray captureVisibleViewportPng();

    // View state, for the workspace and tests.
    const CanvasTransform &transform() const { return m_transform; }
    double fitScale() const { return m_fitScale; }
    double relativeZoom() const { return m_relativeZoom; }
    QRectF visibleRect() const { return m_visibleRect; }
    QSizeF sourceSize() const { return m_sourceSize; }
    QSizeF canvasSize() const { return m_canvasSize; }
    int quarterTurns() const { return m_quarterTurns; }
    bool isPhotoDecoded() const { return !m_photo.isNull(); }
    bool isZoomAnimating() const;
    QRectF miniMapRect() const;
    // Sets the transform at once (constrained), as a pan or an animation tick does.
    void setTransform(const CanvasTransform &transform);

    // Photo point under a viewport point; none off the photo.
    std::optional<NormalizedPoint> normalizedPointAt(const QPointF &viewPos) const;

    // Photo links: the document marker under a viewport point, the current hover, and
    // where the link to a given capture is on screen.
    std::optional<SketchMarker> photoLinkAt(const QPointF &viewPos) const;
    // The floor-plan marker under a viewport point; unlinked edited markers only when asked.
    std::optional<PreparedPhotoLink> preparedPhotoLinkAt(
        const QPointF &viewPos, bool includeUnlinked) const;
    const std::optional<PhotoLinkHoverData> &photoLinkHover() const { return m_photoLinkHover; }
    std::optional<PhotoLinkHoverData> photoLinkForTarget(const QString &targetCaptureId) const;
    // Drawing scale of document markers in viewport units.
    double markerViewportScale() const;

    // Review placement: cancels a line being drawn, a comment being placed or moved and a
    // request being moved (false when none was pending); the workspace asks before it
    // replaces the capture.
    bool cancelReviewPlacement();
    bool hasPendingReviewInteraction() const;

    // Review placement state, for tests and the gallery.
    bool isDrawingReviewLine() const { return m_drawingReviewLine; }
    const std::optional<ReviewPoint> &commentAnchor() const { return m_commentAnchor; }
    const std::optional<ReviewPoint> &commentLabel() const { return m_commentLabel; }
    const std::optional<ReviewLineGeometry> &movedRequestGeometry() const
    {
        return m_movedRequestGeometry;
    }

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
    // Failures caught at the view's Qt boundaries go to the inputs' onError.
    FailureReporter errorReporter();
    // Runs the body of a pointer handler; after a failure the edit gesture stops there, so
    // later events of the same press never drive a session in an unknown state.
    void guardPointerInput(const std::function<void()> &work);
    void abandonEditGesture();

    void decodePhoto();
    void scheduleFitIfNeeded();
    void animateTo(const CanvasTransform &target);
    void stopZoomAnimation();
    void recomputeSizes();
    bool canPan() const;
    void invalidateLayerCache();
    void subscribeToEditSession();
    void resetReviewStateForInputs(const KorvaneViewerCanvasInputs &previous);

    // Pointer input (viewer_canvas_input.cpp). Each press gets a new pointer id, so a
    // gesture never follows events of a later press.
    void handlePointerDown(QMouseEvent *event);
    void handlePointerMove(QMouseEvent *event);
    void handlePointerUp(QMouseEvent *event);
    void handlePointerCancel();
    void handleHover(const QPointF &viewPos, const QPoint &globalPos);
    bool placeComment(const std::optional<NormalizedPoint> &point);
    bool grabRequest(const std::optional<NormalizedPoint> &point);
    void beginEditGesture(const QPointF &viewPos, const NormalizedPoint &point);
    void endEditGesture(const QPointF &viewPos);
    void handleClick(const QPointF &viewPos, bool additive);
    void selectLineAt(const QPointF &viewPos, bool additive);
    std::optional<ViewerEditDragTarget> editHitAt(const QPointF &viewPos) const;
    void showReviewMenu(const QPointF &viewPos, const QPoint &globalPos);
    void chooseReviewMenuEntry(const QString &value, const NormalizedPoint &point,
        const std::optional<ReviewComment> &comment,
        const std::optional<MissingMeasurementRequest> &request);
    void clearReviewLine();
    void clearCommentPlacement();
    void clearRequestMove();
    void updateCursor();
    bool isPanningMiniMapAt(const QPointF &viewPos) const;
    void navigateMiniMap(const QPointF &viewPos);
    QPointF sourcePointAt(const NormalizedPoint &point) const;

    const MeasurementDocument &shownDocument() const;
    bool photoLinksEnabled() const;
    bool isLinkMarker(const SketchMarker &marker) const;
    QPointF markerViewportPoint(const SketchMarker &marker) const;
    void refreshPhotoLinkHover();
    void schedulePhotoLinkHoverRefresh();
    void setPhotoLinkHover(const std::optional<SketchMarker> &marker,
        const std::optional<PreparedPhotoLink> &prepared = std::nullopt);
    QList<PreparedPhotoLink> currentPreparedPhotoLinks(
        bool includeUnlinked, const std::optional<QString> &target = std::nullopt) const;
    QPointF preparedViewportPoint(const PreparedPhotoLink &link) const;
    void paintPreparedPhotoLinkGlow(QPainter &painter) const;
    void reportPhotoLinkHover();
    void paintPhotoLinkGlow(QPainter &painter) const;

    QTransform sourceToCanvas() const;
    void paintScene(QPainter &painter, const QRectF &canvasClip, bool withReview) const;
    void paintDocumentLayer(QPainter &painter) const;
    // The tappable overlay element (a text note) under a viewport point; true when one took it.
    bool tapPlanOverlayAt(const QPointF &viewPos);
    void paintReviewLayer(QPainter &painter) const;
    void paintMiniMap(QPainter &painter) const;
    void ensureLayerCache();

    KorvaneViewerCanvasInputs m_inputs;
    QImage m_photo;
    bool m_photoFailed = false;
    quint64 m_decodeTicket = 0;

    CanvasTransform m_transform;
    QSizeF m_viewportSize;
    QSizeF m_sourceSize;
    QSizeF m_canvasSize;
    int m_quarterTurns = 0;
    std::optional<QString> m_fittedCaptureId;
    bool m_fitScheduled = false;
    double m_fitScale = 1;
    double m_relativeZoom = 1;
    QRectF m_visibleRect;

    QVariantAnimation *m_zoomAnimation = nullptr;
    CanvasTransform m_zoomFrom;
    CanvasTransform m_zoomTo;
    std::optional<QPointF> m_zoomFocalPoint;

    std::optional<QPointF> m_hoverPosition;
    std::optional<QPoint> m_hoverGlobalPosition;
    std::optional<SketchMarker> m_hoveredPhotoLinkMarker;
    std::optional<PreparedPhotoLink> m_hoveredPreparedPhotoLink;
    std::optional<QPointF> m_photoLinkHoverPoint;
    std::optional<PhotoLinkHoverData> m_photoLinkHover;
    std::optional<PhotoLinkHoverData> m_reportedPhotoLinkHover;
    bool m_photoLinkRefreshScheduled = false;
    bool m_pointerPressed = false;
    QVariantAnimation *m_photoLinkAnimation = nullptr;

    std::optional<QPointF> m_panLast;
    bool m_miniMapDragging = false;

    // Pointer gestures (see viewer_canvas_input.cpp).
    int m_pointerSequence = 0; // id of the latest press
    std::optional<QPointF> m_tapDownPosition;
    std::optional<int> m_tapPointer;
    std::optional<NormalizedPoint> m_reviewLineStart;
    std::optional<NormalizedPoint> m_reviewLineEnd;
    bool m_drawingReviewLine = false;
    std::optional<ReviewPoint> m_commentAnchor;
    std::optional<ReviewPoint> m_commentLabel;
    std::optional<ReviewComment> m_movingComment;
    std::optional<int> m_requestMovePointer;
    std::optional<MissingMeasurementRequest> m_movingRequest;
    std::optional<ReviewLineGeometry> m_movedRequestGeometry;
    std::optional<ReviewPoint> m_requestMoveStart;
    int m_requestMoveHandle = 0; // 1 the start, 2 the end, 0 the whole line
    std::optional<int> m_editPointer;
    bool m_editPointerMoved = false;
    QMetaObject::Connection m_editConnection;

    // The photo and document drawn at the current scale over m_layerRect (canvas frame). An
    // image rather than a pixmap, so the document's shapes are drawn straight into it.
    QImage m_layerCache;
    QRectF m_layerRect;
    double m_layerScale = 0;
    int m_layerTurns = -1;
    bool m_layerValid = false;
};

} // namespace korvane
