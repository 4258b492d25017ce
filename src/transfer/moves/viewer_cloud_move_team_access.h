#pragma once

#include "transfer/viewer_capture_move_team_access.h"

#include <QPointer>

namespace korvane {

class ViewerCloudTeamGateway;

// The move preflight's team access: the cloud service's team gateway, its account, the changes
// it reports and its review gateway.
class ViewerCloudMoveTeamAccess : public ViewerCaptureMoveTeamAccess
{
public:
    explicit ViewerCloudMoveTeamAccess(ViewerCloudTeamGateway &teams, QObject *parent = nullptr);

    std::optional<QString> currentAccountId() const override;
    ReviewGateway &reviewGateway() override;

private:
    QPointer<ViewerCloudTeamGateway> m_teams;
};

} // namespace korvane
