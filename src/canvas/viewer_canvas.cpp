/*
 * Shows one photo with its sketch, floor plan overlays, review marks and mini map, and keeps zoom,
 * pan and quarter turn in step. Coordinates pass through three frames held in m_view: source
 * (unturned photo), canvas (turned photo) and viewport (widget). New inputs go to the tools, then
 * sizes are derived, the photo is decoded in the background and a fit is queued. Zooming and
 * panning here end in setTransform, which also fills the visible rectangle that painting waits
 * for. Photo, overlays and sketch come from a cached layer, so a change to them must invalidate
 * m_layerCache as well as call update.
 */
#include "canvas/viewer_canvas.h"

#include "base/async.h"
#include "canvas/canvas_edit_session.h"
#include "canvas/canvas_edit_tool.h"
#include "canvas/canvas_pan_tool.h"
#include "canvas/canvas_review_menu.h"
#include "canvas/comment_placement_tool.h"
#include "canvas/floor_plan_overlay_layer.h"
#include "canvas/photo_link_hover_tool.h"
#include "canvas/photo_link_lookup.h"
#include "canvas/request_move_tool.h"
#include "canvas/review_line_tool.h"
#include "canvas/sketch_document_painter.h"
#include "review/review_painter.h"

#include <QBuffer>
#include <QImageReader>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const QColor kBackground(0x12, 0x18, 0x1C);
// Measured in viewport units: a correction by the constraint smaller than this is treated as
// rounding, and the requested translation is kept.
constexpr double kTranslationTolerance = 0.01;
constexpr double kZoomTolerance = 0.001;
// Measured in canvas units, since the compared rectangles are visible parts of the canvas.
constexpr double kRectTolerance = 0.5;

// Compares the four edges rather than position and size, so a shift and a change of extent are
// held to the same limit. A difference of exactly 0.5 already counts as different.
bool rectNear(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < kRectTolerance
        && std::abs(a.top() - b.top()) < kRectTolerance
        && std::abs(a.right() - b.right()) < kRectTolerance
        && std::abs(a.bottom() - b.bottom()) < kRectTolerance;
}

// Runs on a background thread, so it works on its argument alone and touches no state of the view.
// Unreadable or empty bytes give a null image, which decodePhoto records as a failure.
QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened; QBuffer ignores setData while it is
    // open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // EXIF orientation
    return reader.read();
}

} // namespace

// The tools receive the view as their host while it is still being constructed, so the inputs and
// the view geometry are declared before them in the class. The review menu refers to two of the
// tools and is declared after them, which means it is also destroyed before them.
KorvaneViewerCanvas::KorvaneViewerCanvas(QWidget *parent)
    : QWidget(parent)
    , m_zoom(this,
          [this](const CanvasTransform &step) {
              guardedCall(errorReporter(), [&] { setTransform(step); });
          })
    , m_reviewLine(std::make_unique<ReviewLineTool>(toolHost()))
    , m_commentPlacement(std::make_unique<CommentPlacementTool>(toolHost()))
    , m_requestMove(std::make_unique<RequestMoveTool>(toolHost()))
    , m_panTool(std::make_unique<CanvasPanTool>(toolHost()))
    , m_editTool(std::make_unique<CanvasEditTool>(toolHost()))
    , m_photoLinks(std::make_unique<PhotoLinkHoverTool>(toolHost()))
    , m_reviewMenu(
          std::make_unique<CanvasReviewMenu>(toolHost(), *m_reviewLine, *m_commentPlacement))
{
    setObjectName(QStringLiteral("viewer-photo-canvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so paintEvent has to cover the whole area
    // itself; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Viewer photograph"));
}

KorvaneViewerCanvas::~KorvaneViewerCanvas()
{
    // QObject would drop this connection only after the members are gone. Cutting it first keeps a
    // late session change from reaching the cache and the hover tool during destruction.
    disconnect(m_editConnection);
    m_photoLinks->viewClosing();
}

// A new tool goes into these lists: a review mode where a press should try it among the
// others, and every tool into the second list, in the order the tools draw and ask for the
// cursor.
std::array<CanvasReviewTool *, 3> KorvaneViewerCanvas::reviewTools() const
{
    return { m_reviewLine.get(), m_commentPlacement.get(), m_requestMove.get() };
}

// The array size is part of the return type. Raising it without adding an entry would leave a null
// pointer at the end, which the loops over this list dereference.
std::array<CanvasTool *, 6> KorvaneViewerCanvas::tools() const
{
    return { m_reviewLine.get(), m_commentPlacement.get(), m_requestMove.get(), m_panTool.get(),
        m_editTool.get(), m_photoLinks.get() };
}

// The order matters: inputs first, then the subscription and the tools, then sizes and turn, and
// last the decode, the fit and the repaint, which rely on what came before.
void KorvaneViewerCanvas::setInputs(KorvaneViewerCanvasInputs next)
{
    const KorvaneViewerCanvasInputs previous = std::exchange(m_inputs, std::move(next));
    const bool firstInputs = m_view.sourceSize.isEmpty() && previous.captureId.isEmpty();
    if (previous.editController != m_inputs.editController) {
        subscribeToEditSession();
    }
    const bool otherCapture = previous.captureId != m_inputs.captureId;
    const bool otherPhoto = !isSameBytesObject(previous.imageBytes, m_inputs.imageBytes);
    // The tools already see the new inputs through the host here, but m_view still has the sizes
    // and the turn of the previous ones.
    for (CanvasTool *tool : tools()) {
        tool->inputsChanged(previous);
    }
    if (firstInputs || otherCapture || !(previous.document == m_inputs.document)
        || previous.imageWidth != m_inputs.imageWidth
        || previous.imageHeight != m_inputs.imageHeight) {
        // The mask brings the value into 0 to 3: 5 turns become 1, and -1 becomes 3.
        m_view.quarterTurns = m_inputs.quarterTurns & 3;
        recomputeSizes();
        // A changed document alone does not get in here, so an edit leaves the zoom and pan as
        // they are.
        if (firstInputs || otherCapture || otherPhoto || previous.imageWidth != m_inputs.imageWidth
            || previous.imageHeight != m_inputs.imageHeight) {
            // A running animation heads for a target computed from the old sizes, and the focal
            // point belongs to the old picture. Clearing the fitted id makes scheduleFitIfNeeded
            // act even when the capture id is unchanged.
            m_zoom.stop();
            m_zoomFocalPoint.reset();
            m_fittedCaptureId.reset();
        }
    }
    // True only when the block above was skipped, since that block has already taken over the
    // turn.
    if ((m_inputs.quarterTurns & 3) != m_view.quarterTurns) {
        m_view.quarterTurns = m_inputs.quarterTurns & 3;
        recomputeSizes();
        m_fittedCaptureId.reset();
    }
    if (firstInputs || otherPhoto) {
        decodePhoto();
    }
    // Selection, hidden and highlighted lines and other options are painted into the cached layer,
    // so new inputs drop it without looking for what changed.
    m_layerCache.invalidate();
    scheduleFitIfNeeded();
    m_photoLinks->scheduleRefresh();
    update();
}

void KorvaneViewerCanvas::subscribeToEditSession()
{
    // The old session is cut off first; with no new controller the view is then left without a
    // subscription.
    disconnect(m_editConnection);
    if (m_inputs.editController) {
        m_editConnection = m_inputs.editController->subscribe(this, [this] {
            guardedCall(errorReporter(), [this] {
                // The session's drafts are part of the cached layer, so update alone would show
                // the old picture again.
                m_layerCache.invalidate();
                m_photoLinks->refresh();
                update();
            });
        });
    }
}

// canvasSize is derived from sourceSize and the turn, so callers set m_view.quarterTurns before
// calling this.
void KorvaneViewerCanvas::recomputeSizes()
{
    m_view.sourceSize = viewerDisplaySize(m_inputs.imageWidth, m_inputs.imageHeight);
    m_view.canvasSize = rotatedSize(m_view.sourceSize, m_view.quarterTurns);
}

void KorvaneViewerCanvas::decodePhoto()
{
    // Each decode takes a new number, and a result counts only if its number is still the latest.
    // If photo A starts as 1 and photo B as 2 before A is done, A arrives with 1, finds 2 and is
    // dropped, whichever finishes first.
    const quint64 ticket = ++m_photo.ticket;
    // The job gets its own handle on the bytes, because m_inputs may be replaced while it runs.
    const QByteArray bytes = m_inputs.imageBytes;
    // The previous picture stays on screen while the new one decodes.
    deliverTo(this, runInBackground([bytes] { return decodeImage(bytes); }),
        [this, ticket](QImage image) {
            guardedCall(errorReporter(), [&] {
                if (ticket != m_photo.ticket) {
                    return;
                }
                // Has to be read before the move on the next line, which takes the picture out of
                // `image`.
                m_photo.failed = image.isNull();
                m_photo.image = std::move(image);
                m_layerCache.invalidate();
                update();
            });
        });
}

void KorvaneViewerCanvas::scheduleFitIfNeeded()
{
    // An empty m_fittedCaptureId differs from every id, even an empty one, so resetting it is how
    // other methods ask for a new fit. The flag merges several requests within one round of the
    // event loop into a single fit.
    if (m_fittedCaptureId == m_inputs.captureId || m_fitScheduled) {
        return;
    }
    m_fitScheduled = true;
    // After the current frame, as a first layout or a resize would have it.
    QTimer::singleShot(0, this, [this] {
        guardedCall(errorReporter(), [this] {
            // Cleared before fitting, so a failure inside fit cannot block later requests.
            m_fitScheduled = false;
            // Checked again because an explicit fit may have happened while this one was waiting.
            if (m_fittedCaptureId != m_inputs.captureId) {
                fit(false);
            }
        });
    });
}

// Without a viewport or canvas size it returns and leaves the capture unfitted, so the next resize
// or change of inputs can schedule it again.
void KorvaneViewerCanvas::fit(bool animated)
{
    if (!hasPositiveSides(m_view.viewportSize) || !hasPositiveSides(m_view.canvasSize)) {
        return;
    }
    const CanvasTransform target = fitTransform(m_view.canvasSize, m_view.viewportSize);
    // Set before the transform changes, because setTransform divides by it to get the relative
    // zoom, which is 1 at the fitted scale.
    m_fitScale = target.scale;
    m_fittedCaptureId = m_inputs.captureId;
    if (animated) {
        animateTo(target);
    } else {
        // A running animation would otherwise overwrite the fitted transform at its next tick.
        m_zoom.stop();
        setTransform(target);
    }
    update();
}

// Takes a requested transform at once, after constraining it to the viewport. Wheel, pinch,
// animation ticks and the immediate fit all come through here, so the limits on the translation
// and the follow-up updates live in one place.
void KorvaneViewerCanvas::setTransform(const CanvasTransform &requested)
{
    CanvasTransform next = requested;
    if (hasPositiveSides(m_view.viewportSize)) {
        const CanvasTransform constrained =
            constrainTransform(next, m_view.canvasSize, m_view.viewportSize);
        if (std::abs(constrained.translation.x() - next.translation.x()) > kTranslationTolerance
            || std::abs(constrained.translation.y() - next.translation.y())
                > kTranslationTolerance) {
            next = constrained;
        }
    }
    // The same transform still has to pass while the visible rectangle is empty. Otherwise a first
    // fit that happens to equal the initial transform would never fill it, and paintEvent would go
    // on showing bare background.
    if (next == m_view.transform && !m_visibleRect.isEmpty()) {
        return;
    }
    m_view.transform = next;
    const double relative = m_fitScale > 0 ? next.scale / m_fitScale : 1.0;
    const QRectF visible = visibleRectFor(next, m_view.canvasSize, m_view.viewportSize);
    // The comparison is with the last stored values, not with the previous step, so a slow
    // movement adds up until it passes a tolerance. With a fit scale of 0.25, a scale of 0.5 gives
    // a relative zoom of 2.
    if (std::abs(relative - m_view.relativeZoom) > kZoomTolerance
        || !rectNear(visible, m_visibleRect)) {
        m_view.relativeZoom = relative;
        m_visibleRect = visible;
    }
    m_photoLinks->refresh();
    update();
}

// Starts from the transform now on screen, so a new target during an animation continues from
// there without a jump. The steps come back through setTransform.
void KorvaneViewerCanvas::animateTo(const CanvasTransform &target)
{
    m_zoom.start(m_view.transform, target);
}

void KorvaneViewerCanvas::zoomBy(double factor)
{
    const QSizeF &viewport = m_view.viewportSize;
    if (!hasPositiveSides(viewport)) {
        return;
    }
    // The fitted scale is the lower limit. At a fit scale of 0.25 and a current scale of 0.3, a
    // factor of 0.5 asks for 0.15, is raised to 0.25 and so ends in the fit below.
    const double target =
        std::clamp(factor * m_view.transform.scale, m_fitScale, kMaxRelativeZoom * m_fitScale);
    if (std::abs(target - m_fitScale) < kZoomTolerance) {
        fit(true);
        return;
    }
    QPointF focus = m_zoomFocalPoint.value_or(QPointF(viewport.width() / 2, viewport.height() / 2));
    // The remembered position may lie outside the viewport, for instance after the widget has
    // become smaller.
    focus = QPointF(std::clamp(focus.x(), 0.0, viewport.width()),
        std::clamp(focus.y(), 0.0, viewport.height()));
    animateTo(constrainTransform(
        scaledAbout(m_view.transform, target, focus), m_view.canvasSize, viewport));
}

// Turns by one step and wraps from 3 to 0. The new turn is also written into m_inputs, so both
// copies agree until the owner sends new inputs.
void KorvaneViewerCanvas::rotateClockwise()
{
    m_zoom.stop();
    m_view.quarterTurns = (m_view.quarterTurns + 1) & 3;
    m_inputs.quarterTurns = m_view.quarterTurns;
    recomputeSizes();
    m_fittedCaptureId.reset();
    m_layerCache.invalidate();
    scheduleFitIfNeeded();
    if (m_inputs.onQuarterTurnsChanged) {
        // The owner has to keep this value: setInputs takes the turn from the inputs, so later
        // ones with the old turn would turn the photo back.
        m_inputs.onQuarterTurnsChanged(m_view.quarterTurns);
    }
    update();
}

void KorvaneViewerCanvas::centerOnCanvasPoint(const QPointF &canvasPos)
{
    if (!hasPositiveSides(m_view.viewportSize) || !hasPositiveSides(m_view.canvasSize)) {
        return;
    }
    // Keeps the scale of this moment, which during a running zoom is the one reached so far.
    animateTo(
        centeredOn(canvasPos, m_view.transform.scale, m_view.canvasSize, m_view.viewportSize));
}

void KorvaneViewerCanvas::focusNormalizedPoint(const NormalizedPoint &point)
{
    // Clamping first means a point outside the photo leads to its nearest edge. The point is then
    // placed in the unturned photo and turned with it.
    const QPointF source = m_view.sourcePointOf(point.clamped());
    centerOnCanvasPoint(rotatedPointFor(source, m_view.sourceSize, m_view.quarterTurns));
}

// The index refers to the lines of the inputs' document. An index out of range, a line on a hidden
// layer or a line hidden by its id leaves the view where it is.
void KorvaneViewerCanvas::focusLineIndex(int index)
{
    const auto &lines = m_inputs.document.lines;
    if (!hasPositiveSides(m_view.viewportSize) || !hasPositiveSides(m_view.canvasSize) || index < 0
        || index >= static_cast<int>(lines.size())) {
        return;
    }
    const MeasurementLine &line = lines[static_cast<size_t>(index)];
    if (!m_inputs.document.isLayerVisible(line.layerId)
        || m_inputs.hiddenLineIds.contains(line.id)) {
        return;
    }
    // The anchors count only as a pair; with one of them missing, the line's own ends stand in for
    // both.
    const bool anchored = line.korvaneStartAnchor.has_value() && line.korvaneEndAnchor.has_value();
    const NormalizedPoint points[] = { line.start, line.end,
        anchored ? *line.korvaneStartAnchor : line.start,
        anchored ? *line.korvaneEndAnchor : line.end };
    QRectF box;
    bool first = true;
    for (const NormalizedPoint &p : points) {
        const QPointF canvasPos =
            rotatedPointFor(m_view.sourcePointOf(p), m_view.sourceSize, m_view.quarterTurns);
        box = first ? QRectF(canvasPos, canvasPos) : box.united(QRectF(canvasPos, canvasPos));
        first = false;
    }
    animateTo(focusBoxTransform(box, m_fitScale, m_view.canvasSize, m_view.viewportSize));
}

std::optional<NormalizedPoint> KorvaneViewerCanvas::normalizedPointFromGlobal(
    const QPoint &globalPos) const
{
    if (!hasPositiveSides(m_view.viewportSize)) {
        return std::nullopt;
    }
    return normalizedPointAt(QPointF(mapFromGlobal(globalPos)));
}

std::optional<SketchMarker> KorvaneViewerCanvas::photoLinkAt(const QPointF &viewPos) const
{
    return photoLinkUnder(m_inputs, m_view, viewPos);
}

std::optional<PreparedPhotoLink> KorvaneViewerCanvas::preparedPhotoLinkAt(
    const QPointF &viewPos, bool includeUnlinked) const
{
    return preparedPhotoLinkUnder(m_inputs, m_view, viewPos, includeUnlinked);
}

const std::optional<PhotoLinkHoverData> &KorvaneViewerCanvas::photoLinkHover() const
{
    return m_photoLinks->currentHover();
}

std::optional<PhotoLinkHoverData> KorvaneViewerCanvas::photoLinkForTarget(
    const QString &targetCaptureId) const
{
    return m_photoLinks->linkForTarget(targetCaptureId);
}

bool KorvaneViewerCanvas::isDrawingReviewLine() const
{
    return m_reviewLine->isDrawing();
}

const std::optional<ReviewPoint> &KorvaneViewerCanvas::commentAnchor() const
{
    return m_commentPlacement->anchor();
}

const std::optional<ReviewPoint> &KorvaneViewerCanvas::commentLabel() const
{
    return m_commentPlacement->label();
}

const std::optional<ReviewLineGeometry> &KorvaneViewerCanvas::movedRequestGeometry() const
{
    return m_requestMove->movedGeometry();
}

// --- Painting ----------------------------------------------------------------------------

void KorvaneViewerCanvas::paintDocumentLayer(QPainter &painter) const
{
    // Everything in this method is laid out in the unturned source frame; the caller has already
    // put the quarter turn on the painter.
    const QRectF displayRect(QPointF(0, 0), m_view.sourceSize);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the display size, whatever its own pixel size. While a first
    // decode is still running neither branch applies, and the background shows through.
    if (!m_photo.image.isNull()) {
        painter.drawImage(displayRect, m_photo.image);
    } else if (m_photo.failed) {
        painter.setPen(Qt::white);
        painter.drawText(
            displayRect, Qt::AlignCenter, QStringLiteral("Fotografije ni mogoče prikazati."));
    }
    if (m_inputs.floorPlanOverlays) {
        paintPlanOverlayElements(
            painter, m_inputs.floorPlanOverlays->elements(displayRect), { this });
    }
    SketchPainterOptions options;
    options.selection = m_inputs.selection;
    if (const CanvasEditSession *session = m_inputs.editController) {
        // The unfinished line or area of the edit session is drawn along with the document, which
        // is why a session change invalidates the cache.
        options.draftStart = session->draftLineStart();
        options.draftEnd = session->draftLineEnd();
        options.draftAreaPoints = session->draftAreaPoints();
    }
    options.viewZoom = m_view.relativeZoom;
    options.hiddenLineIds = m_inputs.hiddenLineIds;
    options.highlightedLineIndices = m_inputs.highlightedLineIndices;
    options.dimUnhighlighted = m_inputs.dimUnhighlighted;
    options.showMeasurementUnits = m_inputs.showMeasurementUnits;
    options.iconPictures = m_inputs.iconPictures;
    SketchDocumentPainter(displayRect, shownDocument(m_inputs), options).paint(painter);
}

// The review's requests and comments with the review modes' drafts, in the source frame.
void KorvaneViewerCanvas::paintReviewLayer(QPainter &painter) const
{
    ViewerReviewPainter review;
    review.requests = m_inputs.reviewRequests;
    review.comments = m_inputs.reviewComments;
    review.size = m_view.sourceSize;
    review.scale = m_view.transform.scale;
    review.color = m_inputs.accentColor;
    // The tools add their drafts before the painting starts, so finished and unfinished review
    // items are drawn in one pass.
    for (const CanvasReviewTool *tool : reviewTools()) {
        tool->addReviewDrafts(review);
    }
    review.paint(painter);
}

// Serves both the layer cache, without the review, and the PNG capture, with it. The painter must
// arrive in the canvas frame, and its state is restored afterwards.
void KorvaneViewerCanvas::paintScene(
    QPainter &painter, const QRectF &canvasClip, bool withReview) const
{
    painter.save();
    // The clip is given in canvas coordinates, so it has to be set before the turn is added; after
    // it, the rectangle would be read in the source frame.
    painter.setClipRect(canvasClip);
    // The second argument combines the turn with the caller's scale and translation instead of
    // replacing them.
    painter.setTransform(m_view.sourceToCanvas(), true);
    paintDocumentLayer(painter);
    if (withReview) {
        paintReviewLayer(painter);
    }
    painter.restore();
}

void KorvaneViewerCanvas::paintEvent(QPaintEvent *)
{
    guardedCall(errorReporter(), [&] {
        QPainter painter(this);
        painter.fillRect(rect(), kBackground);
        // Before the layout and the first transform there is nothing to place, and the plain
        // background remains.
        if (!hasPositiveSides(m_view.canvasSize) || !hasPositiveSides(m_view.viewportSize)
            || m_visibleRect.isEmpty()) {
            return;
        }
        // The review is left out of the cached layer and drawn live below, so a draft that follows
        // the pointer does not force the photo and sketch to be redrawn.
        m_layerCache.ensure(m_view, m_visibleRect, devicePixelRatioF(), kBackground,
            [this](QPainter &layer, const QRectF &area) { paintScene(layer, area, false); });
        m_layerCache.paint(painter, m_view);

        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Translation comes before scale, so the translation counts in viewport units: with scale
        // 2 and translation (10, 20), canvas point (100, 50) lands on (210, 120).
        painter.translate(m_view.transform.translation);
        painter.scale(m_view.transform.scale, m_view.transform.scale);
        painter.setClipRect(QRectF(QPointF(0, 0), m_view.canvasSize));
        painter.setTransform(m_view.sourceToCanvas(), true);
        paintReviewLayer(painter);
        painter.restore();

        // After the restore the painter is back in viewport coordinates, in which the tools draw.
        // The mini map follows last and covers them.
        for (const CanvasTool *tool : tools()) {
            tool->paint(painter, m_view);
        }
        if (m_inputs.showMiniMap) {
            paintMiniMap(painter);
        }
    });
}

QRectF KorvaneViewerCanvas::miniMapRect() const
{
    const QSizeF &canvas = m_view.canvasSize;
    if (!hasPositiveSides(canvas)) {
        return QRectF();
    }
    // The smaller ratio makes both sides fit. A 400 x 300 canvas gives 0.45 and 0.433, so the map
    // is about 173 x 130; in an 800 x 600 widget its top left corner is near (613, 456).
    const double k =
        std::min(kMiniMapMaxWidth / canvas.width(), kMiniMapMaxHeight / canvas.height());
    const QSizeF size = canvas * k;
    return QRectF(
        QPointF(width() - kMiniMapInset - size.width(), height() - kMiniMapInset - size.height()),
        size);
}

void KorvaneViewerCanvas::paintMiniMap(QPainter &painter) const
{
    const QRectF frame = miniMapRect();
    if (frame.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadow, then the frame.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        // Each of the three layers has an alpha of 45. They go from the largest to the smallest,
        // so they overlap and darken towards the frame. The largest reaches 4.5 out at the sides,
        // and all sit 2 lower than the frame.
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.54 * 255 / 3)));
        painter.drawRoundedRect(
            frame.adjusted(-i * 1.5, -i * 1.5 + 2, i * 1.5, i * 1.5 + 2), 7 + i, 7 + i);
    }
    painter.setBrush(QColor::fromRgba(0xDD0A0F12));
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.7 * 255)), 1));
    painter.drawRoundedRect(frame, 7, 7);

    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    // Rounds the corners of the photo, the overlays and the visible area alike; it holds until the
    // last restore.
    painter.setClipPath(clip);
    const double k = frame.width() / m_view.canvasSize.width();
    if (!m_photo.image.isNull()) {
        painter.save();
        painter.translate(frame.topLeft());
        painter.scale(k, k);
        painter.setTransform(m_view.sourceToCanvas(), true);
        painter.drawImage(QRectF(QPointF(0, 0), m_view.sourceSize), m_photo.image);
        painter.restore();
    }
    if (m_inputs.floorPlanOverlays) {
        // The overlays are laid out for the mini map's own (unturned) size, then turned with
        // the photo.
        painter.save();
        painter.translate(frame.topLeft());
        painter.scale(k, k);
        painter.setTransform(m_view.sourceToCanvas(), true);
        // The turn works in canvas units and needs the factor k in force. Undoing k afterwards
        // brings lengths back to mini map pixels, the size for which the overlays are laid out.
        painter.scale(1 / k, 1 / k);
        const QSizeF planSize = m_view.sourceSize * k;
        paintPlanOverlayElements(painter,
            m_inputs.floorPlanOverlays->elements(QRectF(QPointF(0, 0), planSize)), { this });
        painter.restore();
    }
    if (!m_visibleRect.isEmpty()) {
        // The visible part is in canvas units: at k = 0.4, a 200 x 100 area at (100, 50) becomes
        // 80 x 40 at (40, 20) from the frame's corner.
        const QRectF visible(
            frame.topLeft() + m_visibleRect.topLeft() * k, m_visibleRect.size() * k);
        QColor fill = m_inputs.accentColor;
        fill.setAlphaF(0.2f);
        painter.fillRect(visible, fill);
        painter.setPen(QPen(m_inputs.accentColor, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so moving in by 1 keeps the outline within
        // the filled area.
        painter.drawRect(visible.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

// Paints the scene anew instead of enlarging the cached layer, so the extra resolution shows real
// detail. Failures are thrown to the caller, not sent to the error reporter.
QByteArray KorvaneViewerCanvas::captureVisibleViewportPng()
{
    const QSizeF &viewport = m_view.viewportSize;
    if (!hasPositiveSides(viewport) || !hasPositiveSides(m_view.canvasSize)) {
        throw CanvasException(
            CanvasFailure::notReady, QStringLiteral("Vidni pogled fotografije še ni pripravljen."));
    }
    // A 1000 x 800 viewport is doubled to 2000 x 1600, while one 5000 wide gets 1.6384 and ends at
    // 8192. The check above rules out a division by zero.
    const double ratio =
        std::min(2.0, kMaxCaptureSide / std::max(viewport.width(), viewport.height()));
    QImage image((viewport * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and areas beside the photo are not painted later.
    image.fill(kBackground);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(m_view.transform.translation);
        painter.scale(m_view.transform.scale, m_view.transform.scale);
        paintScene(painter, QRectF(QPointF(0, 0), m_view.canvasSize), true);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) {
        throw CanvasException(
            CanvasFailure::encodingFailed, QStringLiteral("Vidnega pogleda ni mogoče pripraviti."));
    }
    return png;
}

// --- View events -------------------------------------------------------------------------

void KorvaneViewerCanvas::resizeEvent(QResizeEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::resizeEvent(event);
        const QSizeF size(width(), height());
        if (size != m_view.viewportSize) {
            m_view.viewportSize = size;
            // A new size gives up the current zoom and pan: the queued fit brings the whole photo
            // back into view.
            m_fittedCaptureId.reset();
            m_layerCache.invalidate();
            scheduleFitIfNeeded();
        }
    });
}

void KorvaneViewerCanvas::wheelEvent(QWheelEvent *event)
{
    guardedCall(errorReporter(), [&] {
        m_zoom.stop();
        // Remembered for zoomBy, so a later zoom step works around the place last pointed at.
        m_zoomFocalPoint = event->position();
        const CanvasTransform &transform = m_view.transform;
        if (!event->pixelDelta().isNull() && event->source() != Qt::MouseEventNotSynthesized) {
            // A trackpad scroll pans.
            if (isViewIdle()) {
                // While the view is not idle the scroll moves nothing, but it is still accepted so
                // that a parent does not scroll instead.
                setTransform(
                    { transform.scale, transform.translation + QPointF(event->pixelDelta()) });
            }
            event->accept();
            return;
        }
        const double delta = -event->angleDelta().y();
        // The exponential makes steps multiply, so equal steps up and down cancel out unless a
        // limit was hit. One usual notch of 120 gives exp(120 / 1800), about 1.07, which enlarges
        // by 7 percent.
        const double target = std::clamp(transform.scale * std::exp(-delta / kWheelScaleFactor),
            m_fitScale, kMaxRelativeZoom * m_fitScale);
        setTransform(scaledAbout(transform, target, event->position()));
        event->accept();
    });
}

// The specific handlers guard themselves; this guards the pinch and whatever else Qt
// dispatches from here. After a failure the event counts as handled.
bool KorvaneViewerCanvas::event(QEvent *event)
{
    return guardedCall(errorReporter(), true, [&] {
        if (event->type() == QEvent::NativeGesture) {
            auto *gesture = static_cast<QNativeGestureEvent *>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                m_zoom.stop();
                // The gesture reports a change relative to the previous event: 0.1 enlarges the
                // current scale by a tenth, within the same limits as the wheel.
                const double target = std::clamp(m_view.transform.scale * (1 + gesture->value()),
                    m_fitScale, kMaxRelativeZoom * m_fitScale);
                setTransform(scaledAbout(m_view.transform, target, gesture->position()));
                return true;
            }
        }
        return QWidget::event(event);
    });
}

} // namespace korvane
