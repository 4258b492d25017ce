/*
 * Gives the workspace's interfaces their out-of-line members: the destructors, and those review
 * defaults that return lists or futures. The defaults ignore their arguments, so a plain
 * WorkspaceReviewController can stand in where there is no review.
 */
#include "model/viewer_project_package.h"
#include "workspace/composition/workspace_export_review.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"

namespace korvane {

// Defined outside the class, so that with common ABIs the vtable is emitted in this one
// translation unit.
WorkspaceReviewController::~WorkspaceReviewController() = default;

// The empty list makes the canvas draw no requests; an override replaces it whole.
QList<MissingMeasurementRequest> WorkspaceReviewController::visibleRequests(
    const ViewerCapture &capture) const
{
    Q_UNUSED(capture);
    return {};
}

QList<ReviewComment> WorkspaceReviewController::visibleComments(const ViewerCapture &capture) const
{
    Q_UNUSED(capture);
    return {};
}

// The future is already finished and holds false, so a continuation gets a result at once. A
// default-constructed QFuture would be cancelled and hold no result.
QFuture<bool> WorkspaceReviewController::updateComment(const WorkspaceReviewTicket &ticket,
    const ReviewComment &comment, const ReviewCommentPresentation &presentation)
{
    Q_UNUSED(ticket);
    Q_UNUSED(comment);
    Q_UNUSED(presentation);
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> WorkspaceReviewController::withdrawComment(
    const WorkspaceReviewTicket &ticket, const ReviewComment &comment)
{
    Q_UNUSED(ticket);
    Q_UNUSED(comment);
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> WorkspaceReviewController::withdrawLine(
    const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request)
{
    Q_UNUSED(ticket);
    Q_UNUSED(request);
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> WorkspaceReviewController::updateMissingGeometry(const WorkspaceReviewTicket &ticket,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    Q_UNUSED(ticket);
    Q_UNUSED(request);
    Q_UNUSED(geometry);
    return QtFuture::makeReadyFuture(false);
}

WorkspaceExportReview::~WorkspaceExportReview() = default;

WorkspaceFloorPlans::~WorkspaceFloorPlans() = default;

WorkspacePhotoActions::~WorkspacePhotoActions() = default;

} // namespace korvane
