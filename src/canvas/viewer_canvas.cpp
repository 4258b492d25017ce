#include "canvas/viewer_canvas.h"

#include "canvas/floor_plan_overlay_layer.h"

#include "base/async.h"
#include "base/guarded_call.h"
#include "canvas/canvas_edit_session.h"
#include "canvas/sketch_document_painter.h"
#include "review/review_painter.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const QColor kBackground(0x12, 0x18, 0x1C);
constexpr double kTranslationTolerance = 0.01;
constexpr double kZoomTolerance = 0.001;
constexpr double kRectTolerance = 0.5;
// The cached layer covers this much more than the visible part on every side, as a
// fraction of the visible size, so short pans reuse it.
constexpr double kLayerCacheMargin = 0.5;
// The cached layer never exceeds this many pixels on a side.
constexpr int kMaxLayerCacheSide = 8192;

bool rectNear(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < kRectTolerance
        && std::abs(a.top() - b.top()) < kRectTolerance
        && std::abs(a.right() - b.right()) < kRectTolerance
        && std::abs(a.bottom() - b.bottom()) < kRectTolerance;
}

QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // EXIF orientation
    return reader.read();
}

} // namespace

KorvaneViewerCanvas::KorvaneViewerCanvas(QWidget *parent)
    : QWidget(parent)
    , m_zoomAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("viewer-photo-canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Viewer photograph"));
    m_photoLinkAnimation = new QVariantAnimation(this);
    m_photoLinkAnimation->setDuration(kPhotoLinkAnimationMs);
    m_photoLinkAnimation->setStartValue(0.0);
    m_photoLinkAnimation->setEndValue(1.0);
    connect(m_photoLinkAnimation, &QVariantAnimation::valueChanged, this,
        qOverload<>(&QWidget::update));
    m_zoomAnimation->setDuration(kZoomAnimationMs);
    m_zoomAnimation->setStartValue(0.0);
    m_zoomAnimation->setEndValue(1.0);
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        guardedCall(errorReporter(), [&] {
            setTransform(interpolate(m_zoomFrom, m_zoomTo, easeOutCubic(value.toDouble())));
        });
    });
}

KorvaneViewerCanvas::~KorvaneViewerCanvas()
{
    disconnect(m_editConnection);
    // A hover the workspace was told of ends with the view. A failure is only logged: the
    // page may be going away with the view.
    if (m_reportedPhotoLinkHover && m_inputs.onPhotoLinkHover) {
        guardedCall(logFailure, [this] { m_inputs.onPhotoLinkHover(std::nullopt); });
    }
}

void KorvaneViewerCanvas::setInputs(KorvaneViewerCanvasInputs next)
{
    const KorvaneViewerCanvasInputs previous = std::exchange(m_inputs, std::move(next));
    const bool firstInputs = m_sourceSize.isEmpty() && previous.captureId.isEmpty();
    if (previous.editController != m_inputs.editController) {
        subscribeToEditSession();
    }
    const bool otherCapture = previous.captureId != m_inputs.captureId;
    const bool otherPhoto = previous.imageBytes.constData() != m_inputs.imageBytes.constData()
        || previous.imageBytes.size() != m_inputs.imageBytes.size();
    resetReviewStateForInputs(previous);
    if (firstInputs || otherCapture || !(previous.document == m_inputs.document)
        || previous.imageWidth != m_inputs.imageWidth
        || previous.imageHeight != m_inputs.imageHeight) {
        m_quarterTurns = m_inputs.quarterTurns & 3;
        recomputeSizes();
        if (firstInputs || otherCapture || otherPhoto || previous.imageWidth != m_inputs.imageWidth
            || previous.imageHeight != m_inputs.imageHeight) {
            stopZoomAnimation();
            m_zoomFocalPoint.reset();
            m_fittedCaptureId.reset();
        }
    }
    if ((m_inputs.quarterTurns & 3) != m_quarterTurns) {
        m_quarterTurns = m_inputs.quarterTurns & 3;
        recomputeSizes();
        m_fittedCaptureId.reset();
    }
    if (firstInputs || otherPhoto) {
        decodePhoto();
    }
    invalidateLayerCache();
    scheduleFitIfNeeded();
    schedulePhotoLinkHoverRefresh();
    update();
}

void KorvaneViewerCanvas::subscribeToEditSession()
{
    disconnect(m_editConnection);
    if (m_inputs.editController) {
        m_editConnection = m_inputs.editController->subscribe(this, [this] {
            guardedCall(errorReporter(), [this] {
                invalidateLayerCache();
                refreshPhotoLinkHover();
                update();
            });
        });
    }
}

void KorvaneViewerCanvas::recomputeSizes()
{
    m_sourceSize = viewerDisplaySize(m_inputs.imageWidth, m_inputs.imageHeight);
    m_canvasSize = rotatedSize(m_sourceSize, m_quarterTurns);
}

void KorvaneViewerCanvas::decodePhoto()
{
    const quint64 ticket = ++m_decodeTicket;
    const QByteArray bytes = m_inputs.imageBytes;
    // The previous picture stays on screen while the new one decodes.
    deliverTo(this, runInBackground([bytes] { return decodeImage(bytes); }),
        [this, ticket](QImage image) {
            guardedCall(errorReporter(), [&] {
                if (ticket != m_decodeTicket) {
                    return;
                }
                m_photoFailed = image.isNull();
                m_photo = std::move(image);
                invalidateLayerCache();
                update();
            });
        });
}

void KorvaneViewerCanvas::scheduleFitIfNeeded()
{
    if (m_fittedCaptureId == m_inputs.captureId || m_fitScheduled) {
        return;
    }
    m_fitScheduled = true;
    // After the current frame, as a first layout or a resize would have it.
    QTimer::singleShot(0, this, [this] {
        guardedCall(errorReporter(), [this] {
            m_fitScheduled = false;
            if (m_fittedCaptureId != m_inputs.captureId) {
                fit(false);
            }
        });
    });
}

void KorvaneViewerCanvas::fit(bool animated)
{
    if (!hasPositiveSides(m_viewportSize) || !hasPositiveSides(m_canvasSize)) {
        return;
    }
    const CanvasTransform target = fitTransform(m_canvasSize, m_viewportSize);
    m_fitScale = target.scale;
    m_fittedCaptureId = m_inputs.captureId;
    if (animated) {
        animateTo(target);
    } else {
        stopZoomAnimation();
        setTransform(target);
    }
    update();
}

void KorvaneViewerCanvas::setTransform(const CanvasTransform &requested)
{
    CanvasTransform next = requested;
    if (hasPositiveSides(m_viewportSize)) {
        const CanvasTransform constrained = constrainTransform(next, m_canvasSize, m_viewportSize);
        if (std::abs(constrained.translation.x() - next.translation.x()) > kTranslationTolerance
            || std::abs(constrained.translation.y() - next.translation.y())
                > kTranslationTolerance) {
            next = constrained;
        }
    }
    if (next == m_transform && !m_visibleRect.isEmpty()) {
        return;
    }
    m_transform = next;
    const double relative = m_fitScale > 0 ? next.scale / m_fitScale : 1.0;
    const QRectF visible = visibleRectFor(next, m_canvasSize, m_viewportSize);
    if (std::abs(relative - m_relativeZoom) > kZoomTolerance || !rectNear(visible, m_visibleRect)) {
        m_relativeZoom = relative;
        m_visibleRect = visible;
    }
    refreshPhotoLinkHover();
    update();
}

void KorvaneViewerCanvas::animateTo(const CanvasTransform &target)
{
    stopZoomAnimation();
    m_zoomFrom = m_transform;
    m_zoomTo = target;
    m_zoomAnimation->start();
}

void KorvaneViewerCanvas::stopZoomAnimation()
{
    if (m_zoomAnimation->state() == QAbstractAnimation::Running) {
        m_zoomAnimation->stop();
    }
}

bool KorvaneViewerCanvas::isZoomAnimating() const
{
    return m_zoomAnimation->state() == QAbstractAnimation::Running;
}

void KorvaneViewerCanvas::zoomBy(double factor)
{
    if (!hasPositiveSides(m_viewportSize)) {
        return;
    }
    const double target =
        std::clamp(factor * m_transform.scale, m_fitScale, kMaxRelativeZoom * m_fitScale);
    if (std::abs(target - m_fitScale) < kZoomTolerance) {
        fit(true);
        return;
    }
    QPointF focus =
        m_zoomFocalPoint.value_or(QPointF(m_viewportSize.width() / 2, m_viewportSize.height() / 2));
    focus = QPointF(std::clamp(focus.x(), 0.0, m_viewportSize.width()),
        std::clamp(focus.y(), 0.0, m_viewportSize.height()));
    animateTo(
        constrainTransform(scaledAbout(m_transform, target, focus), m_canvasSize, m_viewportSize));
}

void KorvaneViewerCanvas::rotateClockwise()
{
    stopZoomAnimation();
    m_quarterTurns = (m_quarterTurns + 1) & 3;
    m_inputs.quarterTurns = m_quarterTurns;
    recomputeSizes();
    m_fittedCaptureId.reset();
    invalidateLayerCache();
    scheduleFitIfNeeded();
    if (m_inputs.onQuarterTurnsChanged) {
        m_inputs.onQuarterTurnsChanged(m_quarterTurns);
    }
    update();
}

void KorvaneViewerCanvas::centerOnCanvasPoint(const QPointF &canvasPos)
{
    if (!hasPositiveSides(m_viewportSize) || !hasPositiveSides(m_canvasSize)) {
        return;
    }
    animateTo(centeredOn(canvasPos, m_transform.scale, m_canvasSize, m_viewportSize));
}

void KorvaneViewerCanvas::focusNormalizedPoint(const NormalizedPoint &point)
{
    const NormalizedPoint clamped = point.clamped();
    const QPointF source(clamped.x * m_sourceSize.width(), clamped.y * m_sourceSize.height());
    centerOnCanvasPoint(rotatedPointFor(source, m_sourceSize, m_quarterTurns));
}

void KorvaneViewerCanvas::focusLineIndex(int index)
{
    const auto &lines = m_inputs.document.lines;
    if (!hasPositiveSides(m_viewportSize) || !hasPositiveSides(m_canvasSize) || index < 0
        || index >= static_cast<int>(lines.size())) {
        return;
    }
    const MeasurementLine &line = lines[static_cast<size_t>(index)];
    if (!m_inputs.document.isLayerVisible(line.layerId)
        || m_inputs.hiddenLineIds.contains(line.id)) {
        return;
    }
    const bool anchored = line.korvaneStartAnchor.has_value() && line.korvaneEndAnchor.has_value();
    const NormalizedPoint points[] = { line.start, line.end,
        anchored ? *line.korvaneStartAnchor : line.start,
        anchored ? *line.korvaneEndAnchor : line.end };
    QRectF box;
    bool first = true;
    for (const NormalizedPoint &p : points) {
        const QPointF canvasPos =
            rotatedPointFor(QPointF(p.x * m_sourceSize.width(), p.y * m_sourceSize.height()),
                m_sourceSize, m_quarterTurns);
        box = first ? QRectF(canvasPos, canvasPos) : box.united(QRectF(canvasPos, canvasPos));
        first = false;
    }
    animateTo(focusBoxTransform(box, m_fitScale, m_canvasSize, m_viewportSize));
}

std::optional<NormalizedPoint> KorvaneViewerCanvas::normalizedPointAt(const QPointF &viewPos) const
{
    if (!hasPositiveSides(m_viewportSize) || !hasPositiveSides(m_canvasSize)
        || !hasPositiveSides(m_sourceSize) || !m_transform.isInvertible()) {
        return std::nullopt;
    }
    const QPointF canvasPos = m_transform.mapToCanvas(viewPos);
    if (canvasPos.x() < 0 || canvasPos.y() < 0 || canvasPos.x() >= m_canvasSize.width()
        || canvasPos.y() >= m_canvasSize.height()) {
        return std::nullopt;
    }
    const QPointF source = sourcePointFor(canvasPos, m_sourceSize, m_quarterTurns);
    return NormalizedPoint{ std::clamp(source.x() / m_sourceSize.width(), 0.0, 1.0),
        std::clamp(source.y() / m_sourceSize.height(), 0.0, 1.0) };
}

std::optional<NormalizedPoint> KorvaneViewerCanvas::normalizedPointFromGlobal(
    const QPoint &globalPos) const
{
    if (!hasPositiveSides(m_viewportSize)) {
        return std::nullopt;
    }
    return normalizedPointAt(QPointF(mapFromGlobal(globalPos)));
}

QTransform KorvaneViewerCanvas::sourceToCanvas() const
{
    const double w = m_sourceSize.width();
    const double h = m_sourceSize.height();
    QTransform t;
    switch (m_quarterTurns) {
    case 1:
        t.translate(h, 0);
        t.rotate(90);
        break;
    case 2:
        t.translate(w, h);
        t.rotate(180);
        break;
    case 3:
        t.translate(0, w);
        t.rotate(270);
        break;
    default:
        break;
    }
    return t;
}

void KorvaneViewerCanvas::paintDocumentLayer(QPainter &painter) const
{
    const QRectF displayRect(QPointF(0, 0), m_sourceSize);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_photo.isNull()) {
        painter.drawImage(displayRect, m_photo);
    } else if (m_photoFailed) {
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
        options.draftStart = session->draftLineStart();
        options.draftEnd = session->draftLineEnd();
        options.draftAreaPoints = session->draftAreaPoints();
    }
    options.viewZoom = m_relativeZoom;
    options.hiddenLineIds = m_inputs.hiddenLineIds;
    options.highlightedLineIndices = m_inputs.highlightedLineIndices;
    options.dimUnhighlighted = m_inputs.dimUnhighlighted;
    options.showMeasurementUnits = m_inputs.showMeasurementUnits;
    options.iconPictures = m_inputs.iconPictures;
    const MeasurementDocument &document =
        m_inputs.editController ? m_inputs.editController->document() : m_inputs.document;
    SketchDocumentPainter(displayRect, document, options).paint(painter);
}

void KorvaneViewerCanvas::paintReviewLayer(QPainter &painter) const
{
    ViewerReviewPainter review;
    review.requests = m_inputs.reviewRequests;
    review.comments = m_inputs.reviewComments;
    if (m_movingComment) {
        // The moved comment is drawn as the draft until its bubble is set.
        review.comments.removeIf(
            [&](const ReviewComment &comment) { return comment.id() == m_movingComment->id(); });
    }
    review.size = m_sourceSize;
    review.scale = m_transform.scale;
    review.color = m_inputs.accentColor;
    if (m_commentAnchor && m_commentLabel) {
        const auto &moved = m_movingComment ? m_movingComment->presentation() : std::nullopt;
        review.draftComment = ReviewCommentPresentation(*m_commentAnchor, *m_commentLabel,
            moved ? moved->fontSize() : m_inputs.commentFontSize,
            moved ? moved->color() : m_inputs.commentColor);
        if (m_movingComment) {
            review.draftBody = m_movingComment->body();
        }
    }
    review.start = m_reviewLineStart;
    review.end = m_reviewLineEnd;
    if (m_movingRequest) {
        review.editedRequestId = m_movingRequest->id();
        review.editedGeometry = m_movedRequestGeometry;
    }
    review.paint(painter);
}

void KorvaneViewerCanvas::paintScene(
    QPainter &painter, const QRectF &canvasClip, bool withReview) const
{
    painter.save();
    painter.setClipRect(canvasClip);
    painter.setTransform(sourceToCanvas(), true);
    paintDocumentLayer(painter);
    if (withReview) {
        paintReviewLayer(painter);
    }
    painter.restore();
}

void KorvaneViewerCanvas::invalidateLayerCache()
{
    m_layerValid = false;
}

void KorvaneViewerCanvas::ensureLayerCache()
{
    const bool sameView =
        m_layerValid && m_layerScale == m_transform.scale && m_layerTurns == m_quarterTurns;
    if (sameView && m_layerRect.contains(m_visibleRect)) {
        return;
    }
    const QRectF canvasRect(QPointF(0, 0), m_canvasSize);
    const double marginX = m_visibleRect.width() * kLayerCacheMargin;
    const double marginY = m_visibleRect.height() * kLayerCacheMargin;
    QRectF area =
        m_visibleRect.adjusted(-marginX, -marginY, marginX, marginY).intersected(canvasRect);
    const double maxCanvasSide = kMaxLayerCacheSide / (m_transform.scale * devicePixelRatioF());
    if (area.width() > maxCanvasSide || area.height() > maxCanvasSide) {
        area = m_visibleRect;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (area.size() * m_transform.scale * dpr).toSize().expandedTo(QSize(1, 1));
    m_layerCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layerCache.setDevicePixelRatio(dpr);
    m_layerCache.fill(kBackground);
    QPainter painter(&m_layerCache);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(m_transform.scale, m_transform.scale);
    painter.translate(-area.topLeft());
    paintScene(painter, area, false);
    m_layerRect = area;
    m_layerScale = m_transform.scale;
    m_layerTurns = m_quarterTurns;
    m_layerValid = true;
}

void KorvaneViewerCanvas::paintEvent(QPaintEvent *)
{
    guardedCall(errorReporter(), [&] {
        QPainter painter(this);
        painter.fillRect(rect(), kBackground);
        if (!hasPositiveSides(m_canvasSize) || !hasPositiveSides(m_viewportSize)
            || m_visibleRect.isEmpty()) {
            return;
        }
        ensureLayerCache();
        painter.drawImage(m_transform.mapToViewport(m_layerRect.topLeft()), m_layerCache);

        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(m_transform.translation);
        painter.scale(m_transform.scale, m_transform.scale);
        painter.setClipRect(QRectF(QPointF(0, 0), m_canvasSize));
        painter.setTransform(sourceToCanvas(), true);
        paintReviewLayer(painter);
        painter.restore();

        paintPhotoLinkGlow(painter);
        paintPreparedPhotoLinkGlow(painter);
        if (m_inputs.showMiniMap) {
            paintMiniMap(painter);
        }
    });
}

QRectF KorvaneViewerCanvas::miniMapRect() const
{
    if (!hasPositiveSides(m_canvasSize)) {
        return QRectF();
    }
    const double k = std::min(
        kMiniMapMaxWidth / m_canvasSize.width(), kMiniMapMaxHeight / m_canvasSize.height());
    const QSizeF size = m_canvasSize * k;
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
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.54 * 255 / 3)));
        painter.drawRoundedRect(
            frame.adjusted(-i * 1.5, -i * 1.5 + 2, i * 1.5, i * 1.5 + 2), 7 + i, 7 + i);
    }
    painter.setBrush(QColor::fromRgba(0xDD0A0F12));
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.7 * 255)), 1));
    painter.drawRoundedRect(frame, 7, 7);

    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    painter.setClipPath(clip);
    const double k = frame.width() / m_canvasSize.width();
    if (!m_photo.isNull()) {
        painter.save();
        painter.translate(frame.topLeft());
        painter.scale(k, k);
        painter.setTransform(sourceToCanvas(), true);
        painter.drawImage(QRectF(QPointF(0, 0), m_sourceSize), m_photo);
        painter.restore();
    }
    if (m_inputs.floorPlanOverlays) {
        // The overlays are laid out for the mini map's own (unturned) size, then turned with
        // the photo.
        painter.save();
        painter.translate(frame.topLeft());
        const double turnedScale = frame.width() / m_canvasSize.width();
        painter.scale(turnedScale, turnedScale);
        painter.setTransform(sourceToCanvas(), true);
        painter.scale(1 / turnedScale, 1 / turnedScale);
        const QSizeF planSize = m_sourceSize * turnedScale;
        paintPlanOverlayElements(painter,
            m_inputs.floorPlanOverlays->elements(QRectF(QPointF(0, 0), planSize)), { this });
        painter.restore();
    }
    if (!m_visibleRect.isEmpty()) {
        const QRectF visible(
            frame.topLeft() + m_visibleRect.topLeft() * k, m_visibleRect.size() * k);
        QColor fill = m_inputs.accentColor;
        fill.setAlphaF(0.2f);
        painter.fillRect(visible, fill);
        painter.setPen(QPen(m_inputs.accentColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(visible.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

QByteArray KorvaneViewerCanvas::captureVisibleViewportPng()
{
    if (!hasPositiveSides(m_viewportSize) || !hasPositiveSides(m_canvasSize)) {
        throw CanvasException(
            CanvasFailure::notReady, QStringLiteral("Vidni pogled fotografije še ni pripravljen."));
    }
    const double ratio =
        std::min(2.0, kMaxCaptureSide / std::max(m_viewportSize.width(), m_viewportSize.height()));
    QImage image((m_viewportSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(m_transform.translation);
        painter.scale(m_transform.scale, m_transform.scale);
        paintScene(painter, QRectF(QPointF(0, 0), m_canvasSize), true);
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

void KorvaneViewerCanvas::resizeEvent(QResizeEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::resizeEvent(event);
        const QSizeF size(width(), height());
        if (size != m_viewportSize) {
            m_viewportSize = size;
            m_fittedCaptureId.reset();
            invalidateLayerCache();
            scheduleFitIfNeeded();
        }
    });
}

void KorvaneViewerCanvas::wheelEvent(QWheelEvent *event)
{
    guardedCall(errorReporter(), [&] {
        stopZoomAnimation();
        m_zoomFocalPoint = event->position();
        if (!event->pixelDelta().isNull() && event->source() != Qt::MouseEventNotSynthesized) {
            // A trackpad scroll pans.
            if (canPan()) {
                setTransform(
                    { m_transform.scale, m_transform.translation + QPointF(event->pixelDelta()) });
            }
            event->accept();
            return;
        }
        const double delta = -event->angleDelta().y();
        const double target = std::clamp(m_transform.scale * std::exp(-delta / kWheelScaleFactor),
            m_fitScale, kMaxRelativeZoom * m_fitScale);
        setTransform(scaledAbout(m_transform, target, event->position()));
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
                stopZoomAnimation();
                const double target = std::clamp(m_transform.scale * (1 + gesture->value()),
                    m_fitScale, kMaxRelativeZoom * m_fitScale);
                setTransform(scaledAbout(m_transform, target, gesture->position()));
                return true;
            }
        }
        return QWidget::event(event);
    });
}

} // namespace korvane
