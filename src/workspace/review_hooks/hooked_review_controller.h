/*
 * Declares a wrapper with the same interface as the controller it wraps, so code that takes a
 * `WorkspaceReviewController` needs no knowledge of the hooks. Its only state is the shared hooks
 * object, through which the wrapped controller is reached at each call. Edits of existing comments
 * and lines take a ticket, which the caller gets from `freeze` beforehand.
 */
#pragma once

#include "workspace/composition/workspace_review_controller.h"

#include <memory>

namespace korvane {

class WorkspaceReviewHooks;

// The page's review controller as the photo area reaches it through the review hooks: what is
// shown and hidden comes from the hooks, everything else is the controller's own.
class HookedReviewController : public WorkspaceReviewController
{
public:
    // `hooks` must not be null, since the methods dereference it without a check.
    explicit HookedReviewController(std::shared_ptr<WorkspaceReviewHooks> hooks);

    std::optional<QString> actorId() const override;
    bool placingComment() const override;
    double commentFontSize() const override;
    qint64 commentColor() const override;
    bool missingVisible() const override;
    // True only when the hooks and the inner controller both allow it; `canEditPresentation`
    // follows the same rule.
    bool canWrite() const override;
    bool canEditPresentation() const override;
    bool hasPendingInteraction() const override;
    std::optional<ReviewSnapshot> snapshot() const override;
    ReviewCommentDisplay commentDisplay() const override;
    void activate() override;
    void invalidate(const QString &message) override;
    void sync() override;
    void setForeground(bool foreground) override;
    // Disposes the controller and then the local review store.
    void dispose() override;

    QList<MissingMeasurementRequest> visibleRequests(const ViewerCapture &capture) const override;
    QList<ReviewComment> visibleComments(const ViewerCapture &capture) const override;
    // Returns a new set that joins `pageHidden` with the lines the hooks hide. With an empty
    // `pageHidden`, the hooks' lines remain.
    QSet<QString> hiddenLineIds(
        const ViewerCapture &capture, const QSet<QString> &pageHidden) const override;

    // None when the hooks refuse writes; otherwise whatever the inner controller gives, which can
    // be none as well.
    std::optional<WorkspaceReviewTicket> freeze() override;
    bool isCurrent(const WorkspaceReviewTicket &ticket) const override;
    void setPlacingComment(bool placing) override;
    void setMissingVisible(bool visible) override;
    void setDrawing(bool drawing) override;
    void setCommentStyle(double fontSize, qint64 color) override;
    QFuture<bool> updateComment(const WorkspaceReviewTicket &ticket, const ReviewComment &comment,
        const ReviewCommentPresentation &presentation) override;
    QFuture<bool> withdrawComment(
        const WorkspaceReviewTicket &ticket, const ReviewComment &comment) override;
    QFuture<bool> withdrawLine(
        const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request) override;
    QFuture<bool> updateMissingGeometry(const WorkspaceReviewTicket &ticket,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry) override;
    void showLineDialog(
        const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line) override;
    void showImageCommentDialog(const ReviewCommentPresentation &presentation,
        const std::optional<ReviewComment> &comment) override;

    // The page's own controller the hooks hold.
    WorkspaceReviewController &inner() const;

private:
    // Shared ownership keeps the hooks alive for as long as this wrapper exists, and `inner()`
    // depends on them.
    std::shared_ptr<WorkspaceReviewHooks> m_hooks;
};

} // namespace korvane
