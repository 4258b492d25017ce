#pragma once

#include "admin/viewer_app_invitation_gateway.h"

#include <functional>

namespace korvane {

class BackendClient;

// The client of app invitations: the procedures "viewer_admin_prepare_app_invitation" and
// "viewer_admin_list_app_invitations" and the function "korvane-viewer-invitation-email", each
// call bound to the session it began in. It keeps no state between calls.
class SupabaseViewerAppInvitations : public ViewerAppInvitationGateway
{
public:
    static constexpr auto kProcedureTimeout = std::chrono::seconds(15);
    static constexpr auto kSendTimeout = std::chrono::seconds(45);
    static constexpr qsizetype kMaxQueryLength = 200;
    static constexpr int kMaxLimit = 100;

    // `accountGeneration` reads the transport's account generation.
    SupabaseViewerAppInvitations(BackendClient &client, std::function<quint64()> accountGeneration);

    QFuture<ViewerAppInvitation> prepareViewerAppInvitation(const QString &invitationId,
        const QString &personalMessage, const QString &recipientEmail,
        const QString &recipientName) override;
    QFuture<ViewerAppInvitationReceipt> sendViewerAppInvitation(
        const QString &invitationId) override;
    QFuture<ViewerAppInvitationPage> listViewerAppInvitations(
        int limit, qint64 offset, const QString &query) override;

    // The failure of a call whose session is still current; `sending` for a send that was
    // handed to the backend client. Pure, for its tables' tests.
    static std::exception_ptr mapFailure(const std::exception_ptr &failure, bool sending);

private:
    BackendClient &m_client;
    std::function<quint64()> m_accountGeneration;
};

} // namespace korvane
