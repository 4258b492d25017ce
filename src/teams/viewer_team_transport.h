#pragma once

#include "base/json.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

// What the team service needs of the cloud connection: the signed-in account and its changes,
// and the two guarded calls, which check the session before and after and map backend
// refusals to ViewerTeamException. The program gives SupabaseViewerTeamTransport; tests give
// fakes. Lives on the UI thread.
class ViewerTeamTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ViewerTeamTransport() override;

    // The signed-in account's id; none while signed out or once the cloud is closed.
    virtual std::optional<QString> currentAccountId() const = 0;
    // One backend procedure as the signed-in user; the answer as it came.
    virtual QFuture<Json> teamRpc(const QString &name, const Json &parameters) = 0;
    // The function "korvane-team-invitation-email" with {"invitation_id": id}; the answer as it
    // came. A failure after the function was started is uncertain.
    virtual QFuture<Json> teamSendInvitationEmail(const QString &invitationId) = 0;

Q_SIGNALS:
    // The signed-in account's id, whenever the account changes (none: signed out).
    void accountIdChanged(const std::optional<QString> &accountId);
    void accountStreamEnded();
};

} // namespace korvane
