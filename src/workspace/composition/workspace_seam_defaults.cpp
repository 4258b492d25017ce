#include "model/viewer_project_package.h"
#include "workspace/composition/workspace_export_review.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"

namespace korvane {

WorkspaceReviewController::~WorkspaceReviewController() = default;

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

WorkspaceExportReview::~WorkspaceExportReview() = default;

WorkspaceFloorPlans::~WorkspaceFloorPlans() = default;

WorkspacePhotoActions::~WorkspacePhotoActions() = default;

} // namespace korvane
