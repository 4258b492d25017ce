/*
 * Passes a team gateway's account signals on as this object's own and answers the preflight's
 * queries from that gateway. The gateway is watched, not owned, so once it is destroyed the
 * account reads as none and asking for the review gateway throws.
 */
#include "transfer/moves/viewer_cloud_move_team_access.h"

#include "cloud/viewer_cloud_team_gateway.h"
#include "transfer/viewer_capture_move_exceptions.h"

namespace korvane {

ViewerCloudMoveTeamAccess::ViewerCloudMoveTeamAccess(ViewerCloudTeamGateway &teams, QObject *parent)
    : ViewerCaptureMoveTeamAccess(parent)
    , m_teams(&teams)
{
    connect(&teams, &ViewerCloudTeamGateway::accountIdChanged, this,
        &ViewerCaptureMoveTeamAccess::accountIdChanged);
    connect(&teams, &ViewerCloudTeamGateway::accountStreamEnded, this,
        &ViewerCaptureMoveTeamAccess::accountStreamEnded);
    // A destroyed gateway also counts as an ended account stream, so listeners are told even if it
    // reported no end.
    connect(&teams, &QObject::destroyed, this, &ViewerCaptureMoveTeamAccess::accountStreamEnded);
}

std::optional<QString> ViewerCloudMoveTeamAccess::currentAccountId() const
{
    return m_teams ? m_teams->currentAccountId() : std::nullopt;
}

ReviewGateway &ViewerCloudMoveTeamAccess::reviewGateway()
{
    if (!m_teams) {
        // The preflight's account cannot be current any more.
        throw ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed);
    }
    return m_teams->reviewGateway();
}

} // namespace korvane
