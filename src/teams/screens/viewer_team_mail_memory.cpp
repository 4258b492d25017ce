/*
 * Keeps the last e-mail result for an invitation id in one hash and the invitation version it was
 * remembered at in another. Both are written and dropped together, so an id is either in both or
 * in neither. Status questions go through effectiveStatus(), which prefers a remembered result to
 * the invitation's own state, and reconcile() ends that preference when a fresh snapshot no longer
 * matches.
 */
#include "teams/screens/viewer_team_mail_memory.h"

#include "teams/viewer_team_admin_snapshot.h"

namespace korvane {

void ViewerTeamMailMemory::remember(
    const ViewerTeamInvitation &invitation, const ViewerTeamEmailResult &result)
{
    // Inserting an id that is already present replaces its value, so the latest result and version
    // win.
    m_results.insert(invitation.id, result);
    m_versions.insert(invitation.id, invitation.version);
}

void ViewerTeamMailMemory::forget(const QString &invitationId)
{
    m_results.remove(invitationId);
    m_versions.remove(invitationId);
}

void ViewerTeamMailMemory::clear()
{
    m_results.clear();
    m_versions.clear();
}

void ViewerTeamMailMemory::reconcile(const ViewerTeamAdminSnapshot &snapshot)
{
    QHash<QString, qint64> current;
    for (const ViewerTeamInvitation &invitation : snapshot.invitations) {
        current.insert(invitation.id, invitation.version);
    }
    for (auto it = m_results.begin(); it != m_results.end();) {
        const auto version = m_versions.constFind(it.key());
        const auto now = current.constFind(it.key());
        // Any difference drops the result, not only a higher version: remembered at 3, a snapshot
        // with 3 keeps it, while 4 or 2 removes it.
        if (now == current.cend() || version == m_versions.cend() || *version != *now) {
            // erase() returns the next iterator, so only the other branch may advance.
            it = m_results.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_versions.begin(); it != m_versions.end();) {
        // Has to follow the first pass, because it tests against the results already pruned there.
        it = m_results.contains(it.key()) ? std::next(it) : m_versions.erase(it);
    }
}

std::optional<ViewerTeamEmailResult> ViewerTeamMailMemory::result(const QString &invitationId) const
{
    const auto found = m_results.constFind(invitationId);
    return found == m_results.cend() ? std::nullopt : std::optional(*found);
}

std::optional<qint64> ViewerTeamMailMemory::version(const QString &invitationId) const
{
    const auto found = m_versions.constFind(invitationId);
    return found == m_versions.cend() ? std::nullopt : std::optional(*found);
}

ViewerTeamEmailStatus ViewerTeamMailMemory::effectiveStatus(
    const ViewerTeamInvitation &invitation) const
{
    const std::optional<ViewerTeamEmailResult> remembered = result(invitation.id);
    return remembered ? remembered->status : invitation.emailStatus;
}

bool ViewerTeamMailMemory::isSendable(
    const ViewerTeamInvitation &invitation, const Instant &now) const
{
    const ViewerTeamEmailStatus status = effectiveStatus(invitation);
    return invitation.isPending(now)
        && (status == ViewerTeamEmailStatus::notSent || status == ViewerTeamEmailStatus::failed);
}

bool ViewerTeamMailMemory::isInFlight(const ViewerTeamInvitation &invitation) const
{
    const ViewerTeamEmailStatus status = effectiveStatus(invitation);
    // Counting uncertain as in flight matches isSendable(), which refuses to send again in that
    // state.
    return status == ViewerTeamEmailStatus::sending || status == ViewerTeamEmailStatus::uncertain;
}

std::optional<Instant> ViewerTeamMailMemory::lastSending(
    const ViewerTeamInvitation &invitation) const
{
    const std::optional<ViewerTeamEmailResult> remembered = result(invitation.id);
    // A remembered result without a time does not hide the times the invitation carries.
    if (remembered && remembered->sentAt) {
        return remembered->sentAt;
    }
    return invitation.emailLastSentAt ? invitation.emailLastSentAt : invitation.emailSentAt;
}

} // namespace korvane
