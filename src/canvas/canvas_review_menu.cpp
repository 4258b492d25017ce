/*
 * Builds the secondary-press menu for a photo point and carries out the choice made in it. Opening
 * hit-tests the comments, then the requests, and turns the hit and the callbacks present into
 * entries. The menu's callback holds copies of that state, because the choice comes back later,
 * when the view may have other inputs. It is then compared with the inputs of that moment, the hit
 * item is looked up again, and a workspace callback runs or the comment or line tool starts.
 */
#include "canvas/canvas_review_menu.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/comment_placement_tool.h"
#include "canvas/review_line_tool.h"
#include "canvas/viewer_canvas_inputs.h"
#include "look/viewer_downward_menu.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

namespace {

// Values the entries carry and `choose` compares against. The two deletions show the same text, so
// only their values tell a comment from a request.
const QString kMenuAddComment = QStringLiteral("add");
const QString kMenuMissingMeasurement = QStringLiteral("missing-measurement");
const QString kMenuEditComment = QStringLiteral("edit");
const QString kMenuMoveComment = QStringLiteral("move");
const QString kMenuDeleteComment = QStringLiteral("delete-comment");
const QString kMenuDeleteRequest = QStringLiteral("delete-request");
const QString kMenuMoveToMeasurement = QStringLiteral("move-to-measurement");

// The hit item as it is now, when it is still the version the menu was opened for, in
// `status` and the reviewer's own.
template <typename Item, typename Status>
std::optional<Item> currentOwnItem(
    const Item &hit, const QList<Item> &items, Status status, const std::optional<QString> &actor)
{
    // Id and version must both match, so an item whose version has moved on gives none, as does a
    // missing actor. The result is a copy and outlives a replaced list.
    std::optional<Item> found;
    for (const Item &current : items) {
        if (current.id() == hit.id() && current.version() == hit.version()
            && current.status() == status && actor && current.authorId() == *actor) {
            found = current;
        }
    }
    return found;
}

} // namespace

void CanvasReviewMenu::open(const CanvasPointerEvent &press)
{
    if (!press.point) {
        return;
    }
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    // The hit tests work in source-frame units, so the normalized point is scaled up first; the
    // view scale goes along with it.
    const QPointF sourcePos = view.sourcePointOf(*press.point);
    std::optional<ReviewComment> comment;
    if (const auto index =
            reviewCommentAt(inputs.reviewComments, sourcePos, view.sourceSize, view.scale())) {
        comment = inputs.reviewComments[*index];
    }
    std::optional<MissingMeasurementRequest> request;
    // A comment wins over a request at the same place: requests are tested only when no comment
    // was hit, so at most one of the two is set from here on.
    if (!comment) {
        if (const auto index =
                reviewRequestAt(inputs.reviewRequests, sourcePos, view.sourceSize, view.scale())) {
            request = inputs.reviewRequests[*index];
        }
    }
    const std::optional<QString> &actor = inputs.reviewActorId;
    // Ownership needs a known reviewer; without an actor neither the own-comment entries nor the
    // request deletion appear.
    const bool ownComment = comment && actor && comment->authorId() == *actor;
    const bool canWithdrawRequest = request && actor && request->authorId() == *actor
        && allowsAction(request->status()) && inputs.onWithdrawRequest;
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
    // An entry shows only when its callback is given. On another author's comment the first six
    // conditions fail, which leaves at most the move to another measurement.
    add(empty && inputs.onPlaceComment, kMenuAddComment, QStringLiteral("Komentar"));
    add(empty && inputs.onMissingMeasurementDrawn, kMenuMissingMeasurement,
        QStringLiteral("Dodaj manjkajočo mero"));
    add(ownComment && inputs.onEditComment, kMenuEditComment,
        QStringLiteral("Uredi besedilo in slog"));
    add(ownComment && inputs.onMoveComment, kMenuMoveComment, QStringLiteral("Premakni oblaček"));
    add(ownComment && inputs.onWithdrawComment, kMenuDeleteComment, QStringLiteral("Izbriši"));
    add(canWithdrawRequest, kMenuDeleteRequest, QStringLiteral("Izbriši"));
    add(static_cast<bool>(inputs.onChoosePhotoMeasurement), kMenuMoveToMeasurement,
        QStringLiteral("Premakni na drugo meritev"));
    if (entries.isEmpty()) {
        return;
    }

    QWidget &widget = m_host.widget();
    ViewerDownwardMenuOptions options;
    // A rectangle without size at the pointer, in the coordinates of the top-level window rather
    // than of the view.
    options.anchorRect =
        QRectF(widget.window()->mapFromGlobal(QPointF(press.globalPos)), QSizeF(0, 0));
    options.returnFocus = QPointer<QWidget>(&widget);
    // The choice counts only for the capture, reviewer and photo the menu was opened on.
    // Holding the bytes keeps their buffer alive, so a new photo never has its address. The
    // menu lives as long as the view's widget.
    QPointer<QWidget> alive(&widget);
    // Copies, since `inputs` is a reference to the view's current inputs and would show the new
    // values by the time a choice is made.
    const QString captureId = inputs.captureId;
    const std::optional<QString> actorId = actor;
    const QByteArray imageBytes = inputs.imageBytes;
    const NormalizedPoint at = *press.point;
    showViewerDownwardMenu(&widget, entries, options,
        [this, alive, captureId, actorId, imageBytes, at, comment, request](
            std::optional<QVariant> value) {
            // The widget is checked before anything reached through `this` is used; no value means
            // that nothing was chosen.
            if (!alive || !value) {
                return;
            }
            const KorvaneViewerCanvasInputs &now = m_host.inputs();
            if (now.captureId != captureId || now.reviewActorId != actorId
                || !isSameBytesObject(now.imageBytes, imageBytes)) {
                return;
            }
            guardedCall(
                m_host.errorReporter(), [&] { choose(value->toString(), at, comment, request); });
        });
}

void CanvasReviewMenu::choose(const QString &value, const NormalizedPoint &point,
    const std::optional<ReviewComment> &hitComment,
    const std::optional<MissingMeasurementRequest> &hitRequest)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    // Handled before the hit is looked up again, because this choice concerns the whole photo and
    // must also work on a comment that is not the reviewer's own.
    if (value == kMenuMoveToMeasurement) {
        invokeCallback(inputs.onChoosePhotoMeasurement);
        return;
    }
    // A hit that no longer qualifies ends the choice here, before any tool or callback is touched.
    // The local copy also stays valid when a callback below replaces the inputs and their lists.
    std::optional<ReviewComment> comment;
    if (hitComment) {
        comment = currentOwnItem(
            *hitComment, inputs.reviewComments, ReviewCommentStatus::active, inputs.reviewActorId);
        if (!comment) {
            return;
        }
    }
    std::optional<MissingMeasurementRequest> request;
    if (hitRequest) {
        request = currentOwnItem(
            *hitRequest, inputs.reviewRequests, ReviewRequestStatus::open, inputs.reviewActorId);
        if (!request) {
            return;
        }
    }

    if (value == kMenuAddComment && inputs.onPlaceComment) {
        // The other tool is cancelled before one starts, here and in the next branch, so that a
        // line and a comment are not pending together.
        m_reviewLine.cancel();
        // The comment points at the right-click; the next press sets its bubble.
        m_comment.startAt(point);
    } else if (value == kMenuMissingMeasurement && inputs.onMissingMeasurementDrawn) {
        // Runs before the tools change, so inputs this callback hands to the view can arrive
        // before the line starts at the point.
        invokeCallback(inputs.onStartMissingMeasurement);
        m_comment.cancel();
        m_reviewLine.start(point);
    } else if (value == kMenuEditComment && comment) {
        invokeCallback(inputs.onEditComment, *comment);
    } else if (value == kMenuDeleteComment && comment) {
        invokeCallback(inputs.onWithdrawComment, *comment);
    } else if (value == kMenuDeleteRequest && request) {
        invokeCallback(inputs.onWithdrawRequest, *request);
    } else if (value == kMenuMoveComment && comment && comment->presentation()) {
        m_comment.startMove(*comment);
    }
    // Tells the view to refresh its drawing and cursor, whichever branch ran.
    m_host.toolChanged();
}

} // namespace korvane
