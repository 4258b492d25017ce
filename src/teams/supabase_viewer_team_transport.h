#pragma once

#include "teams/viewer_team_transport.h"

#include <QPointer>

namespace korvane {

class ViewerCloudService;

// The team transport over the cloud facade's transport: the account is the facade's
// signed-in one (none once the facade is disposed), its changes are the transport's account
// events, and the calls are the transport's guarded team calls.
class SupabaseViewerTeamTransport : public ViewerTeamTransport
{
public:
    explicit SupabaseViewerTeamTransport(ViewerCloudService &service, QObject *parent = nullptr);

    std::optional<QString> currentAccountId() const override;
    QFuture<Json> teamRpc(const QString &name, const Json &parameters) override;
    QFuture<Json> teamSendInvitationEmail(const QString &invitationId) override;

private:
    QPointer<ViewerCloudService> m_service;
};

} // namespace korvane
