/*
 * Adapts the cloud service to the team transport: account events of the service's own transport
 * are emitted again as team events, and team calls are handed to that same transport. The service
 * is not owned and may go first, so each method that uses it checks that it still exists and is
 * not disposed, and otherwise answers as if nobody were signed in.
 */
#include "teams/supabase_viewer_team_transport.h"

#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_team_exception.h"

namespace korvane {

ViewerTeamTransport::~ViewerTeamTransport() = default;

SupabaseViewerTeamTransport::SupabaseViewerTeamTransport(
    ViewerCloudService &service, QObject *parent)
    : ViewerTeamTransport(parent)
    , m_service(&service)
{
    SupabaseViewerCloudTransport &transport = service.transport();
    connect(&transport, &SupabaseViewerCloudTransport::accountChanged, this,
        [this](const std::optional<ViewerCloudAccount> &account) {
            // A sign-out arrives as an empty account and goes on as an empty id.
            Q_EMIT accountIdChanged(account ? std::optional(account->id) : std::nullopt);
        });
    connect(&transport, &SupabaseViewerCloudTransport::accountStreamClosed, this,
        &ViewerTeamTransport::accountStreamEnded);
    // Destruction ends the stream as well, so listeners can hear the end twice when
    // accountStreamClosed came before it.
    connect(&transport, &QObject::destroyed, this, &ViewerTeamTransport::accountStreamEnded);
}

std::optional<QString> SupabaseViewerTeamTransport::currentAccountId() const
{
    if (!m_service || m_service->isDisposed()) {
        return std::nullopt;
    }
    if (const std::optional<ViewerCloudAccount> account = m_service->account()) {
        return account->id;
    }
    return std::nullopt;
}

QFuture<Json> SupabaseViewerTeamTransport::teamRpc(const QString &name, const Json &parameters)
{
    if (!m_service || m_service->isDisposed()) {
        // The refusal travels in the future, so callers meet it where they handle a failed call.
        return failedFuture<Json>(ViewerTeamException(ViewerTeamFailure::signInRequired));
    }
    return m_service->transport().teamRpc(name, parameters);
}

QFuture<Json> SupabaseViewerTeamTransport::teamSendInvitationEmail(const QString &invitationId)
{
    if (!m_service || m_service->isDisposed()) {
        return failedFuture<Json>(ViewerTeamException(ViewerTeamFailure::signInRequired));
    }
    return m_service->transport().teamSendInvitationEmail(invitationId);
}

} // namespace korvane
