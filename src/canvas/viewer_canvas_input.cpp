// Pointer input of the photo view: presses, moves and releases for each edit tool and each
// review interaction, clicks in view mode, the review context menu, Escape and the cursor.
//
// A press runs through the interaction modes in a fixed order: a missing-measurement line
// being drawn takes it first, then a comment being placed or moved, then a request under
// the pointer, and only then the edit tool (or, in view mode and with the pan tool, a
// possible click while the view pans).
#include "canvas/canvas_edit_session.h"
#include "canvas/canvas_hit_test.h"
#include "canvas/viewer_canvas.h"

#include "base/guarded_call.h"
#include "canvas/floor_plan_overlay_layer.h"
#include "look/viewer_downward_menu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace korvane {

namespace {

const QString kMenuAddComment = QStringLiteral("add");
const QString kMenuMissingMeasurement = QStringLiteral("missing-measurement");
const QString kMenuEditComment = QStringLiteral("edit");
const QString kMenuMoveComment = QStringLiteral("move");
const QString kMenuDeleteComment = QStringLiteral("delete-comment");
const QString kMenuDeleteRequest = QStringLiteral("delete-request");
const QString kMenuMoveToMeasurement = QStringLiteral("move-to-measurement");

ReviewPoint reviewPointOf(const NormalizedPoint &point)
{
    return ReviewPoint(point.x, point.y);
}

bool sameBytesObject(const QByteArray &a, const QByteArray &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Callbacks may hand the view new inputs, which replaces the stored function while it
// runs; each is therefore copied before it is called.
template <typename Function, typename... Args>
void notify(const Function &callback, Args &&...args)
{
    if (callback) {
        const Function copy = callback;
        copy(std::forward<Args>(args)...);
    }
}

} // namespace

QPointF KorvaneViewerCanvas::sourcePointAt(const NormalizedPoint &point) const
{
    return sourcePointOf(point, m_sourceSize);
}

bool KorvaneViewerCanvas::canPan() const
{
    return !m_drawingReviewLine && !m_inputs.placingComment && !m_commentAnchor && !m_movingRequest
        && (!m_inputs.editController || m_inputs.editController->tool() == ViewerEditorTool::pan);
}

// --- Qt events ---------------------------------------------------------------------------

void KorvaneViewerCanvas::mousePressEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        if (event->buttons() != event->button()) {
            // Another button joined a running press: the same pointer, moving.
            if (m_pointerPressed) {
                handlePointerMove(event);
            }
            return;
        }
        const QPointF pos = event->position();
        if (event->button() == Qt::LeftButton && isPanningMiniMapAt(pos)) {
            // The mini map lies over the view and takes its own presses.
            m_miniMapDragging = true;
            navigateMiniMap(pos);
            return;
        }
        handlePointerDown(event);
        if (event->buttons() == Qt::LeftButton) {
            m_panLast = pos;
            if (canPan()) {
                stopZoomAnimation();
            }
        }
    });
}

void KorvaneViewerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        const QPointF pos = event->position();
        if (m_miniMapDragging) {
            navigateMiniMap(pos);
            return;
        }
        if (!m_pointerPressed || event->buttons() == Qt::NoButton) {
            handleHover(pos, event->globalPosition().toPoint());
            return;
        }
        handlePointerMove(event);
        if (m_panLast) {
            // Whether the view pans is decided move by move: a request grabbed by this press,
            // or an edit tool, keeps it still.
            if (canPan()) {
                setTransform({ m_transform.scale, m_transform.translation + (pos - *m_panLast) });
            }
            m_panLast = pos;
        }
    });
}

void KorvaneViewerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    guardPointerInput([&] {
        if (m_miniMapDragging) {
            m_miniMapDragging = event->buttons() != Qt::NoButton;
            return;
        }
        if (event->buttons() != Qt::NoButton) {
            // One of several buttons went up; the pointer is still down.
            if (m_pointerPressed) {
                handlePointerMove(event);
            }
            return;
        }
        m_panLast.reset();
        if (m_pointerPressed) {
            handlePointerUp(event);
        }
    });
}

void KorvaneViewerCanvas::enterEvent(QEnterEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::enterEvent(event);
        m_zoomFocalPoint = event->position();
        m_hoverPosition = event->position();
        m_hoverGlobalPosition = event->globalPosition().toPoint();
        refreshPhotoLinkHover();
    });
}

void KorvaneViewerCanvas::leaveEvent(QEvent *event)
{
    guardedCall(errorReporter(), [&] {
        QWidget::leaveEvent(event);
        m_hoverPosition.reset();
        m_hoverGlobalPosition.reset();
        setPhotoLinkHover(std::nullopt);
    });
}

void KorvaneViewerCanvas::keyPressEvent(QKeyEvent *event)
{
    guardedCall(errorReporter(), [&] {
        // Escape belongs to the workspace unless it ends a review placement here.
        if (event->key() == Qt::Key_Escape && cancelReviewPlacement()) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}

void KorvaneViewerCanvas::focusOutEvent(QFocusEvent *event)
{
    guardPointerInput([&] {
        QWidget::focusOutEvent(event);
        // A press never gets its release once another window or a popup takes the mouse.
        if (m_pointerPressed
            && (event->reason() == Qt::ActiveWindowFocusReason
                || event->reason() == Qt::PopupFocusReason)) {
            handlePointerCancel();
        }
    });
}

void KorvaneViewerCanvas::hideEvent(QHideEvent *event)
{
    guardPointerInput([&] {
        QWidget::hideEvent(event);
        if (m_pointerPressed) {
            handlePointerCancel();
        }
    });
}

bool KorvaneViewerCanvas::isPanningMiniMapAt(const QPointF &viewPos) const
{
    return m_inputs.showMiniMap && miniMapRect().contains(viewPos);
}

void KorvaneViewerCanvas::navigateMiniMap(const QPointF &viewPos)
{
    const QRectF frame = miniMapRect();
    if (frame.isEmpty()) {
        return;
    }
    const QPointF p = viewPos - frame.topLeft();
    centerOnCanvasPoint(QPointF(p.x() / frame.width() * m_canvasSize.width(),
        p.y() / frame.height() * m_canvasSize.height()));
}

// --- Failures ----------------------------------------------------------------------------

// The reporter runs right after a failure, which may have come from a callback that took
// the view away.
FailureReporter KorvaneViewerCanvas::errorReporter()
{
    QPointer<KorvaneViewerCanvas> self(this);
    return [self](std::exception_ptr failure) {
        if (self && self->m_inputs.onError) {
            notify(self->m_inputs.onError, failure);
        } else {
            logFailure(failure);
        }
    };
}

void KorvaneViewerCanvas::guardPointerInput(const std::function<void()> &work)
{
    if (!guardedCall(errorReporter(), work)) {
        abandonEditGesture();
    }
}

// The failure has been reported; a failure of this clean-up would only repeat it, so it is
// logged.
void KorvaneViewerCanvas::abandonEditGesture()
{
    m_editPointer.reset();
    m_editPointerMoved = false;
    CanvasEditSession *session = m_inputs.editController;
    if (!session) {
        return;
    }
    guardedCall(logFailure, [session] {
        if (session->isDragging()) {
            session->cancelDrag();
        }
        if (session->draftLineStart() || session->draftLineEnd()) {
            session->cancelDraft();
        }
    });
}

// --- Pointer handlers --------------------------------------------------------------------

void KorvaneViewerCanvas::handlePointerDown(QMouseEvent *event)
{
    const int pointer = ++m_pointerSequence;
    const QPointF pos = event->position();
    setFocus(Qt::MouseFocusReason);
    m_pointerPressed = true;
    setPhotoLinkHover(std::nullopt);
    if (event->buttons() == Qt::RightButton) {
        showReviewMenu(pos, event->globalPosition().toPoint());
        return;
    }
    if (event->buttons() != Qt::LeftButton) {
        return;
    }
    const std::optional<NormalizedPoint> point = normalizedPointAt(pos);
    if (m_drawingReviewLine) {
        if (m_reviewLineStart && point
            && std::abs(m_reviewLineStart->x - point->x) + std::abs(m_reviewLineStart->y - point->y)
                > kMinReviewLineLength) {
            const NormalizedPoint start = *m_reviewLineStart;
            clearReviewLine();
            notify(m_inputs.onMissingMeasurementDrawn,
                ReviewLineGeometry(reviewPointOf(start), reviewPointOf(*point)));
        }
        return;
    }
    if (placeComment(point)) {
        return;
    }
    if (m_inputs.onMoveRequest && point) {
        const auto grab = requestGrabAt(m_inputs.reviewRequests, m_inputs.canEdit,
            sourcePointAt(*point), m_sourceSize, m_transform.scale);
        if (grab) {
            const MissingMeasurementRequest &request = m_inputs.reviewRequests[grab->index];
            m_requestMovePointer = pointer;
            m_movingRequest = request;
            m_movedRequestGeometry = request.geometry();
            m_requestMoveStart = reviewPointOf(*point);
            m_requestMoveHandle = grab->handle;
            update();
            return;
        }
    }
    CanvasEditSession *session = m_inputs.editController;
    if (!session || session->tool() == ViewerEditorTool::pan) {
        // A possible click; the view pans with the drag meanwhile.
        m_tapPointer = pointer;
        m_tapDownPosition = pos;
        return;
    }
    if (!point) {
        return;
    }
    m_editPointer = pointer;
    m_editPointerMoved = false;
    switch (session->tool()) {
    case ViewerEditorTool::select: {
        const std::optional<ViewerEditDragTarget> target = editHitAt(pos);
        // A press on nothing clears the selection.
        session->select(target ? std::optional<SketchSelection>(target->selection) : std::nullopt);
        if (target) {
            session->beginDrag(*target, *point);
        }
        break;
    }
    case ViewerEditorTool::line:
        session->beginLineDraft(*point);
        break;
    default: // areas, notes and markers act on the release
        break;
    }
}

bool KorvaneViewerCanvas::placeComment(const std::optional<NormalizedPoint> &point)
{
    if (!(m_inputs.placingComment || m_commentAnchor) || !m_inputs.onPlaceComment || !point) {
        return false;
    }
    const ReviewPoint at = reviewPointOf(*point);
    if (!m_commentAnchor) {
        // The anchor is set; the bubble follows the mouse until the next press.
        m_commentAnchor = at;
        m_commentLabel = at;
        update();
        updateCursor();
        return true;
    }
    const std::optional<ReviewComment> moved = m_movingComment;
    const auto &movedPresentation = moved ? moved->presentation() : std::nullopt;
    const ReviewCommentPresentation presentation(*m_commentAnchor, at,
        movedPresentation ? movedPresentation->fontSize() : m_inputs.commentFontSize,
        movedPresentation ? movedPresentation->color() : m_inputs.commentColor);
    clearCommentPlacement();
    if (moved) {
        notify(m_inputs.onMoveComment, *moved, presentation);
    } else {
        notify(m_inputs.onPlaceComment, presentation);
    }
    return true;
}

void KorvaneViewerCanvas::handlePointerMove(QMouseEvent *event)
{
    const int pointer = m_pointerSequence;
    const QPointF pos = event->position();
    m_hoverGlobalPosition = event->globalPosition().toPoint();
    if (m_requestMovePointer == pointer) {
        const std::optional<NormalizedPoint> point = normalizedPointAt(pos);
        if (!point || !m_movingRequest || !m_requestMoveStart) {
            return;
        }
        // Measured from the geometry when the move began, so clamping never accumulates.
        if (auto geometry = korvane::movedRequestGeometry(
                m_movingRequest->geometry(), m_requestMoveHandle, *point, *m_requestMoveStart)) {
            m_movedRequestGeometry = std::move(geometry);
            update();
        }
        return;
    }
    m_hoverPosition = pos;
    m_zoomFocalPoint = pos;
    CanvasEditSession *session = m_inputs.editController;
    if (m_editPointer == pointer && session) {
        const std::optional<NormalizedPoint> point = normalizedPointAt(pos);
        if (!point) {
            return;
        }
        m_editPointerMoved = true;
        if (session->tool() == ViewerEditorTool::line) {
            session->updateLineDraft(*point);
        } else if (session->tool() == ViewerEditorTool::select && session->isDragging()) {
            session->updateDrag(*point);
        }
        return;
    }
    if (m_tapPointer == pointer && m_tapDownPosition) {
        const QPointF moved = pos - *m_tapDownPosition;
        if (std::hypot(moved.x(), moved.y()) > kClickSlop) {
            // A pan; no click follows.
            m_tapPointer.reset();
            m_tapDownPosition.reset();
        }
    }
}

void KorvaneViewerCanvas::handlePointerUp(QMouseEvent *event)
{
    const int pointer = m_pointerSequence;
    const QPointF pos = event->position();
    m_pointerPressed = false;
    m_hoverGlobalPosition = event->globalPosition().toPoint();
    schedulePhotoLinkHoverRefresh();
    if (m_requestMovePointer == pointer) {
        const std::optional<MissingMeasurementRequest> request = m_movingRequest;
        const std::optional<ReviewLineGeometry> geometry = m_movedRequestGeometry;
        clearRequestMove();
        if (request && geometry && !(*geometry == request->geometry())) {
            notify(m_inputs.onMoveRequest, *request, *geometry);
        }
        return;
    }
    if (m_editPointer == pointer && m_inputs.editController) {
        endEditGesture(pos);
        return;
    }
    m_editPointer.reset();
    const bool click = m_tapPointer == pointer && m_tapDownPosition;
    m_tapPointer.reset();
    m_tapDownPosition.reset();
    if (click) {
        handleClick(pos, event->modifiers().testFlag(Qt::ControlModifier));
    }
}

void KorvaneViewerCanvas::endEditGesture(const QPointF &viewPos)
{
    CanvasEditSession *session = m_inputs.editController;
    const std::optional<NormalizedPoint> point = normalizedPointAt(viewPos);
    const bool moved = m_editPointerMoved;
    m_editPointer.reset();
    m_editPointerMoved = false;
    switch (session->tool()) {
    case ViewerEditorTool::select:
        if (session->isDragging()) {
            session->endDrag();
        }
        break;
    case ViewerEditorTool::line:
        if (point) {
            session->updateLineDraft(*point);
        }
        // The controller keeps the line only when its ends lie far enough apart.
        session->commitLineDraft();
        break;
    case ViewerEditorTool::area:
        if (point && !moved) {
            session->addAreaPoint(*point);
        }
        break;
    case ViewerEditorTool::text:
        if (point && !moved) {
            notify(m_inputs.onPlaceText, *point);
        }
        break;
    case ViewerEditorTool::marker:
        if (point && !moved) {
            notify(m_inputs.onPlaceMarker, *point);
        }
        break;
    case ViewerEditorTool::pan:
        break;
    }
}

void KorvaneViewerCanvas::handlePointerCancel()
{
    m_hoverGlobalPosition.reset();
    m_hoverPosition.reset();
    if (m_requestMovePointer) {
        clearRequestMove();
    }
    m_pointerPressed = false;
    m_panLast.reset();
    setPhotoLinkHover(std::nullopt);
    if (m_editPointer) {
        m_editPointer.reset();
        m_editPointerMoved = false;
        if (CanvasEditSession *session = m_inputs.editController) {
            if (session->tool() == ViewerEditorTool::line) {
                session->cancelDraft();
            }
            if (session->isDragging()) {
                session->cancelDrag(); // the document returns to its state before the drag
            }
        }
    }
    m_tapPointer.reset();
    m_tapDownPosition.reset();
}

void KorvaneViewerCanvas::handleHover(const QPointF &viewPos, const QPoint &globalPos)
{
    if (const std::optional<NormalizedPoint> point = normalizedPointAt(viewPos)) {
        if (m_drawingReviewLine) {
            m_reviewLineEnd = point;
            update();
        } else if (m_commentAnchor) {
            m_commentLabel = reviewPointOf(*point);
            update();
        }
    }
    m_zoomFocalPoint = viewPos;
    m_hoverPosition = viewPos;
    m_hoverGlobalPosition = globalPos;
    refreshPhotoLinkHover();
}

// --- Clicks and hit tests ----------------------------------------------------------------

bool KorvaneViewerCanvas::tapPlanOverlayAt(const QPointF &viewPos)
{
    if (!m_inputs.floorPlanOverlays || !hasPositiveSides(m_sourceSize)) {
        return false;
    }
    const QPointF sourcePos = sourceToCanvas().inverted().map(m_transform.mapToCanvas(viewPos));
    const std::optional<PlanOverlayElement> element =
        m_inputs.floorPlanOverlays->tappableAt(QRectF(QPointF(0, 0), m_sourceSize), sourcePos);
    if (!element) {
        return false;
    }
    element->onTap(this);
    return true;
}

void KorvaneViewerCanvas::handleClick(const QPointF &viewPos, bool additive)
{
    const std::optional<SketchMarker> link = photoLinkAt(viewPos);
    std::optional<PreparedPhotoLink> prepared;
    if (!link) {
        // Edited floor-plan markers open even without a photo when the workspace can open
        // them.
        prepared = preparedPhotoLinkAt(viewPos, static_cast<bool>(m_inputs.onOpenFloorPlanMarker));
    }
    if (prepared && prepared->edited && m_inputs.onOpenFloorPlanMarker) {
        notify(m_inputs.onOpenFloorPlanMarker, prepared->id);
        return;
    }
    const std::optional<QString> target = link ? link->targetCaptureId
        : prepared                             ? prepared->targetCaptureId
                                               : std::nullopt;
    if (target && m_inputs.onOpenPhotoLink) {
        notify(m_inputs.onOpenPhotoLink, *target);
        return;
    }
    if (tapPlanOverlayAt(viewPos)) {
        return;
    }
    selectLineAt(viewPos, additive);
}

void KorvaneViewerCanvas::selectLineAt(const QPointF &viewPos, bool additive)
{
    if (!m_inputs.onSelectLine || !hasPositiveSides(m_viewportSize)
        || !hasPositiveSides(m_canvasSize) || !m_transform.isInvertible()) {
        return;
    }
    const QPointF canvasPos = m_transform.mapToCanvas(viewPos);
    if (canvasPos.x() < 0 || canvasPos.y() < 0 || canvasPos.x() >= m_canvasSize.width()
        || canvasPos.y() >= m_canvasSize.height()) {
        // Off the photo: clears a selection that is not added to.
        notify(m_inputs.onSelectLine, std::nullopt, additive);
        return;
    }
    const QPointF sourcePos = sourcePointFor(canvasPos, m_sourceSize, m_quarterTurns);
    notify(m_inputs.onSelectLine,
        nearestLineAt(
            m_inputs.document, m_inputs.hiddenLineIds, sourcePos, m_sourceSize, m_transform.scale),
        additive);
}

std::optional<ViewerEditDragTarget> KorvaneViewerCanvas::editHitAt(const QPointF &viewPos) const
{
    const CanvasEditSession *session = m_inputs.editController;
    const std::optional<NormalizedPoint> point = normalizedPointAt(viewPos);
    if (!session || !point) {
        return std::nullopt;
    }
    return korvane::editHitAt(session->document(), m_inputs.document, sourcePointAt(*point),
        m_sourceSize, m_transform.scale);
}

// --- Review menu -------------------------------------------------------------------------

void KorvaneViewerCanvas::showReviewMenu(const QPointF &viewPos, const QPoint &globalPos)
{
    const std::optional<NormalizedPoint> point = normalizedPointAt(viewPos);
    if (!point) {
        return;
    }
    const QPointF sourcePos = sourcePointAt(*point);
    const double scale = m_transform.scale;
    std::optional<ReviewComment> comment;
    for (qsizetype i = m_inputs.reviewComments.size() - 1; i >= 0 && !comment; --i) {
        if (reviewCommentContains(m_inputs.reviewComments[i], sourcePos, m_sourceSize, scale)) {
            comment = m_inputs.reviewComments[i];
        }
    }
    std::optional<MissingMeasurementRequest> request;
    for (qsizetype i = m_inputs.reviewRequests.size() - 1; i >= 0 && !comment && !request; --i) {
        if (reviewRequestContains(m_inputs.reviewRequests[i], sourcePos, m_sourceSize, scale)) {
            request = m_inputs.reviewRequests[i];
        }
    }
    const std::optional<QString> &actor = m_inputs.reviewActorId;
    const bool ownComment = comment && actor && comment->authorId() == *actor;
    const bool canWithdrawRequest = request && actor && request->authorId() == *actor
        && allowsAction(request->status()) && m_inputs.onWithdrawRequest;
    const bool empty = !comment && !request;

    QList<ViewerMenuEntry> entries;
    const auto add = [&entries](bool shown, const QString &value, const QString &text) {
        if (shown) {
            ViewerMenuEntry entry;
            entry.value = value;
            entry.text = text;
            entries.append(entry);
        }
    };
    add(empty && m_inputs.onPlaceComment, kMenuAddComment, QStringLiteral("Komentar"));
    add(empty && m_inputs.onMissingMeasurementDrawn, kMenuMissingMeasurement,
        QStringLiteral("Dodaj manjkajočo mero"));
    add(ownComment && m_inputs.onEditComment, kMenuEditComment,
        QStringLiteral("Uredi besedilo in slog"));
    add(ownComment && m_inputs.onMoveComment, kMenuMoveComment, QStringLiteral("Premakni oblaček"));
    add(ownComment && m_inputs.onWithdrawComment, kMenuDeleteComment, QStringLiteral("Izbriši"));
    add(canWithdrawRequest, kMenuDeleteRequest, QStringLiteral("Izbriši"));
    add(static_cast<bool>(m_inputs.onChoosePhotoMeasurement), kMenuMoveToMeasurement,
        QStringLiteral("Premakni na drugo meritev"));
    if (entries.isEmpty()) {
        return;
    }

    ViewerDownwardMenuOptions options;
    options.anchorRect = QRectF(window()->mapFromGlobal(QPointF(globalPos)), QSizeF(0, 0));
    options.returnFocus = QPointer<QWidget>(this);
    // The choice counts only for the capture, reviewer and photo the menu was opened on.
    // Holding the bytes keeps their buffer alive, so a new photo never has its address.
    QPointer<KorvaneViewerCanvas> self(this);
    const QString captureId = m_inputs.captureId;
    const std::optional<QString> actorId = actor;
    const QByteArray imageBytes = m_inputs.imageBytes;
    const NormalizedPoint at = *point;
    showViewerDownwardMenu(this, entries, options,
        [self, captureId, actorId, imageBytes, at, comment, request](
            std::optional<QVariant> value) {
            if (!self || !value || self->m_inputs.captureId != captureId
                || self->m_inputs.reviewActorId != actorId
                || !sameBytesObject(self->m_inputs.imageBytes, imageBytes)) {
                return;
            }
            guardedCall(self->errorReporter(),
                [&] { self->chooseReviewMenuEntry(value->toString(), at, comment, request); });
        });
}

void KorvaneViewerCanvas::chooseReviewMenuEntry(const QString &value, const NormalizedPoint &point,
    const std::optional<ReviewComment> &hitComment,
    const std::optional<MissingMeasurementRequest> &hitRequest)
{
    if (value == kMenuMoveToMeasurement) {
        notify(m_inputs.onChoosePhotoMeasurement);
        return;
    }
    // The item must still be what the menu was opened for: same version, still the
    // reviewer's own and still open to actions.
    const std::optional<QString> &actor = m_inputs.reviewActorId;
    std::optional<ReviewComment> comment;
    if (hitComment) {
        for (const ReviewComment &current : m_inputs.reviewComments) {
            if (current.id() == hitComment->id() && current.version() == hitComment->version()
                && current.status() == ReviewCommentStatus::active && actor
                && current.authorId() == *actor) {
                comment = current;
            }
        }
        if (!comment) {
            return;
        }
    }
    std::optional<MissingMeasurementRequest> request;
    if (hitRequest) {
        for (const MissingMeasurementRequest &current : m_inputs.reviewRequests) {
            if (current.id() == hitRequest->id() && current.version() == hitRequest->version()
                && current.status() == ReviewRequestStatus::open && actor
                && current.authorId() == *actor) {
                request = current;
            }
        }
        if (!request) {
            return;
        }
    }

    if (value == kMenuAddComment && m_inputs.onPlaceComment) {
        clearReviewLine();
        // The comment points at the right-click; the next press sets its bubble.
        m_commentAnchor = reviewPointOf(point);
        m_commentLabel = m_commentAnchor;
        m_movingComment.reset();
    } else if (value == kMenuMissingMeasurement && m_inputs.onMissingMeasurementDrawn) {
        notify(m_inputs.onStartMissingMeasurement);
        clearCommentPlacement();
        m_drawingReviewLine = true;
        m_reviewLineStart = point;
        m_reviewLineEnd = point;
    } else if (value == kMenuEditComment && comment) {
        notify(m_inputs.onEditComment, *comment);
    } else if (value == kMenuDeleteComment && comment) {
        notify(m_inputs.onWithdrawComment, *comment);
    } else if (value == kMenuDeleteRequest && request) {
        notify(m_inputs.onWithdrawRequest, *request);
    } else if (value == kMenuMoveComment && comment && comment->presentation()) {
        m_movingComment = comment;
        m_commentAnchor = comment->presentation()->anchor();
        m_commentLabel = comment->presentation()->label();
    }
    update();
    updateCursor();
}

// --- Review state ------------------------------------------------------------------------

bool KorvaneViewerCanvas::hasPendingReviewInteraction() const
{
    return m_reviewLineStart || m_commentAnchor || m_movingRequest || m_inputs.placingComment;
}

bool KorvaneViewerCanvas::cancelReviewPlacement()
{
    if (!hasPendingReviewInteraction()) {
        return false;
    }
    clearReviewLine();
    clearCommentPlacement();
    clearRequestMove();
    notify(m_inputs.onReviewPlacementCancelled);
    return true;
}

void KorvaneViewerCanvas::resetReviewStateForInputs(const KorvaneViewerCanvasInputs &previous)
{
    const bool otherCapture = previous.captureId != m_inputs.captureId;
    const bool otherReviewer = previous.reviewActorId != m_inputs.reviewActorId;
    if (otherCapture || otherReviewer) {
        clearCommentPlacement();
        clearRequestMove();
    }
    if (previous.placingComment && !m_inputs.placingComment) {
        clearCommentPlacement();
    }
    if (otherCapture || otherReviewer || !sameBytesObject(previous.imageBytes, m_inputs.imageBytes)
        || !m_inputs.onMissingMeasurementDrawn) {
        clearReviewLine();
    }
}

void KorvaneViewerCanvas::clearReviewLine()
{
    m_drawingReviewLine = false;
    m_reviewLineStart.reset();
    m_reviewLineEnd.reset();
    update();
    updateCursor();
}

void KorvaneViewerCanvas::clearCommentPlacement()
{
    m_commentAnchor.reset();
    m_commentLabel.reset();
    m_movingComment.reset();
    update();
    updateCursor();
}

void KorvaneViewerCanvas::clearRequestMove()
{
    m_requestMovePointer.reset();
    m_movingRequest.reset();
    m_movedRequestGeometry.reset();
    m_requestMoveStart.reset();
    m_requestMoveHandle = 0;
    update();
}

void KorvaneViewerCanvas::updateCursor()
{
    const CanvasEditSession *session = m_inputs.editController;
    if (m_drawingReviewLine || m_commentAnchor) {
        setCursor(Qt::CrossCursor);
    } else if (m_hoveredPhotoLinkMarker && (!session || session->tool() == ViewerEditorTool::pan)) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

} // namespace korvane
