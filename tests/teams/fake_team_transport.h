/*
 * Records each remote call with an unresolved promise, hands its future to the caller and lets the
 * test settle the newest one later. Switching the account stores the new value before the signal
 * goes out, so a listener that asks back already sees it.
 */
#pragma once

#include "base/shared_future.h"
#include "teams/viewer_team_transport.h"

#include <QList>

#include <memory>

namespace korvane::testing {

// A team transport whose calls wait until the test answers them.
class FakeTeamTransport : public ViewerTeamTransport
{
public:
    struct Call
    {
        QString name; // the procedure, or the e-mail function's name
        Json parameters;
        SharedPromise<Json> reply;
    };

    std::optional<QString> currentAccountId() const override { return account; }
    QFuture<Json> teamRpc(const QString &name, const Json &parameters) override
    {
        calls.append({ name, parameters, {} });
        return calls.last().reply.future();
    }
    QFuture<Json> teamSendInvitationEmail(const QString &invitationId) override
    {
        calls.append({ QStringLiteral("korvane-team-invitation-email"),
            Json{ { "invitation_id", invitationId.toStdString() } }, {} });
        return calls.last().reply.future();
    }

    void switchTo(const std::optional<QString> &accountId)
    {
        account = accountId;
        Q_EMIT accountIdChanged(accountId);
    }
    // Reaches only the newest call, so a call must have been made first: last() on an empty list
    // is not allowed. The same holds for fail().
    void answer(const Json &reply) { calls.last().reply.resolve(reply); }
    template <typename E>
    void fail(const E &failure)
    {
        calls.last().reply.fail(failure);
    }

    std::optional<QString> account;
    QList<Call> calls;
};

} // namespace korvane::testing
