#pragma once

#include "admin/viewer_app_invitation.h"

#include <QFuture>

namespace korvane {

// The three app invitation calls, served by SupabaseViewerAppInvitations and by the cloud's
// administration, which makes a fresh client for every call. All fail only with
// ViewerAppInvitationException.
class ViewerAppInvitationGateway
{
public:
    virtual ~ViewerAppInvitationGateway() = default;

    // Records the invitation under the app's id; preparing the same id with the same data
    // again answers the recorded one.
    virtual QFuture<ViewerAppInvitation> prepareViewerAppInvitation(const QString &invitationId,
        const QString &personalMessage, const QString &recipientEmail,
        const QString &recipientName) = 0;
    virtual QFuture<ViewerAppInvitationReceipt> sendViewerAppInvitation(
        const QString &invitationId) = 0;
    virtual QFuture<ViewerAppInvitationPage> listViewerAppInvitations(
        int limit, qint64 offset, const QString &query) = 0;
};

} // namespace korvane
