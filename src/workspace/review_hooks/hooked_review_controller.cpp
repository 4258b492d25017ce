/*
 * Puts the review hooks between the photo area and the page's own review controller. Most calls go
 * straight on to the inner controller, while the visible requests and comments, the pending state
 * and disposal are answered by the hooks. Hidden lines are joined from the hooks and the page.
 * Starting a write needs the consent of both sides: the hooks are asked first, then the inner
 * controller.
 */
#include "workspace/review_hooks/hooked_review_controller.h"

#include "workspace/review_hooks/workspace_review_hooks.h"

namespace korvane {

HookedReviewController::HookedReviewController(std::shared_ptr<WorkspaceReviewHooks> hooks)
    : m_hooks(std::move(hooks))
{
}

WorkspaceReviewController &HookedReviewController::inner() const
{
    // Fetched from the hooks at each call and not stored here, so there is no second reference to
    // keep in step with theirs.
    return m_hooks->controller();
}

std::optional<QString> HookedReviewController::actorId() const
{
    return inner().actorId();
}
bool HookedReviewController::placingComment() const
{
    return inner().placingComment();
}
double HookedReviewController::commentFontSize() const
{
    return inner().commentFontSize();
}
qint64 HookedReviewController::commentColor() const
{
    return inner().commentColor();
}
bool HookedReviewController::missingVisible() const
{
    return inner().missingVisible();
}
bool HookedReviewController::canWrite() const
{
    // The hooks can take the right to write away but cannot grant it. When they refuse, the answer
    // is false and the inner controller is not asked.
    return m_hooks->allowsReviewWrites() && inner().canWrite();
}
bool HookedReviewController::canEditPresentation() const
{
    return m_hooks->allowsReviewWrites() && inner().canEditPresentation();
}
bool HookedReviewController::hasPendingInteraction() const
{
    // Asked of the hooks, not of `inner()`, so their view of what is pending is the one the photo
    // area gets.
    return m_hooks->hasPendingReviewInteraction();
}
std::optional<ReviewSnapshot> HookedReviewController::snapshot() const
{
    return inner().snapshot();
}
ReviewCommentDisplay HookedReviewController::commentDisplay() const
{
    return inner().commentDisplay();
}
void HookedReviewController::activate()
{
    inner().activate();
}
void HookedReviewController::invalidate(const QString &message)
{
    inner().invalidate(message);
}
void HookedReviewController::sync()
{
    inner().sync();
}
void HookedReviewController::setForeground(bool foreground)
{
    inner().setForeground(foreground);
}
void HookedReviewController::dispose()
{
    // Goes through the hooks because they hold more than the controller; disposing `inner()`
    // directly would leave the rest open.
    m_hooks->dispose();
}

QList<MissingMeasurementRequest> HookedReviewController::visibleRequests(
    const ViewerCapture &capture) const
{
    return m_hooks->visibleReviewRequests(capture);
}

QList<ReviewComment> HookedReviewController::visibleComments(const ViewerCapture &capture) const
{
    return m_hooks->visibleReviewComments(capture);
}

QSet<QString> HookedReviewController::hiddenLineIds(
    const ViewerCapture &capture, const QSet<QString> &pageHidden) const
{
    // A line is hidden when either side hides it: {a, b} from the hooks and {b, c} from the page
    // give {a, b, c}. The union is made in a local set, so the page's own set is unchanged.
    QSet<QString> hidden = m_hooks->reviewHiddenLineIds(capture);
    hidden.unite(pageHidden);
    return hidden;
}

std::optional<WorkspaceReviewTicket> HookedReviewController::freeze()
{
    // When the hooks refuse writes, the inner `freeze` is not entered at all and the caller gets
    // no ticket.
    return m_hooks->allowsReviewWrites() ? inner().freeze() : std::nullopt;
}
bool HookedReviewController::isCurrent(const WorkspaceReviewTicket &ticket) const
{
    // Checked by the inner controller because that is also where the ticket was issued.
    return inner().isCurrent(ticket);
}
void HookedReviewController::setPlacingComment(bool placing)
{
    inner().setPlacingComment(placing);
}
void HookedReviewController::setMissingVisible(bool visible)
{
    inner().setMissingVisible(visible);
}
void HookedReviewController::setDrawing(bool drawing)
{
    inner().setDrawing(drawing);
}
void HookedReviewController::setCommentStyle(double fontSize, qint64 color)
{
    inner().setCommentStyle(fontSize, color);
}
QFuture<bool> HookedReviewController::updateComment(const WorkspaceReviewTicket &ticket,
    const ReviewComment &comment, const ReviewCommentPresentation &presentation)
{
    // The hooks' write permission is asked in `freeze`, when the ticket is made; from here on the
    // ticket is handed to the inner controller, whose future is returned unchanged. The withdraw
    // and geometry calls below work the same way.
    return inner().updateComment(ticket, comment, presentation);
}
QFuture<bool> HookedReviewController::withdrawComment(
    const WorkspaceReviewTicket &ticket, const ReviewComment &comment)
{
    return inner().withdrawComment(ticket, comment);
}
QFuture<bool> HookedReviewController::withdrawLine(
    const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request)
{
    return inner().withdrawLine(ticket, request);
}
QFuture<bool> HookedReviewController::updateMissingGeometry(const WorkspaceReviewTicket &ticket,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    return inner().updateMissingGeometry(ticket, request, geometry);
}
void HookedReviewController::showLineDialog(
    const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line)
{
    inner().showLineDialog(ticket, line);
}
void HookedReviewController::showImageCommentDialog(
    const ReviewCommentPresentation &presentation, const std::optional<ReviewComment> &comment)
{
    inner().showImageCommentDialog(presentation, comment);
}

} // namespace korvane
