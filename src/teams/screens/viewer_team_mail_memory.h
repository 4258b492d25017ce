#pragma once

#include "base/instant.h"
#include "teams/viewer_team_invitation.h"

#include <QHash>
#include <QString>

#include <optional>

namespace korvane {

struct ViewerTeamAdminSnapshot;

// The e-mail results the team dialog saw for invitations, each with the invitation version it
// was seen at. A remembered result stands over the invitation's own e-mail state on every card
// until the backend reports another version of the invitation.
class ViewerTeamMailMemory
{
public:
    void remember(const ViewerTeamInvitation &invitation, const ViewerTeamEmailResult &result);
    void forget(const QString &invitationId);
    void clear();
    // Forgets results whose invitation is gone from `snapshot` or has another version, then
    // versions without a result.
    void reconcile(const ViewerTeamAdminSnapshot &snapshot);

    std::optional<ViewerTeamEmailResult> result(const QString &invitationId) const;
    std::optional<qint64> version(const QString &invitationId) const;
    bool isEmpty() const { return m_results.isEmpty() && m_versions.isEmpty(); }

    // The remembered status, else the invitation's own.
    ViewerTeamEmailStatus effectiveStatus(const ViewerTeamInvitation &invitation) const;
    // Pending with its expiry ahead, and the effective status not sent or failed.
    bool isSendable(const ViewerTeamInvitation &invitation, const Instant &now) const;
    // The effective status is sending or uncertain.
    bool isInFlight(const ViewerTeamInvitation &invitation) const;
    // The remembered result's time, else the last or first sending the backend reports.
    std::optional<Instant> lastSending(const ViewerTeamInvitation &invitation) const;

private:
    QHash<QString, ViewerTeamEmailResult> m_results;
    QHash<QString, qint64> m_versions;
};

} // namespace korvane
