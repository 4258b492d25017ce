#pragma once

#include "transfer/moves/viewer_cloud_move_review_gateway.h"
#include "transfer/viewer_capture_move_team_access.h"

#include <QPointer>

namespace korvane {

class ViewerCloudService;

// The move preflight's team access over the cloud service, while no team service exists: the
// account is the service's signed-in one, its changes are the transport's account events, and
// the review is the cloud review service's registration and load.
class ViewerCloudMoveTeamAccess : public ViewerCaptureMoveTeamAccess
{
public:
    explicit ViewerCloudMoveTeamAccess(ViewerCloudService &service, QObject *parent = nullptr);

    std::optional<QString> currentAccountId() const override;
    ReviewGateway &reviewGateway() override { return m_reviews; }

private:
    QPointer<ViewerCloudService> m_service;
    ViewerCloudMoveReviewGateway m_reviews;
};

} // namespace korvane
