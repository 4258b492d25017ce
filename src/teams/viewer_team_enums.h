#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The signed-in user's or a member's role in a team.
enum class ViewerTeamRole { owner, admin, member };
// Where an invitation stands; a pending one also lapses when its expiry passes.
enum class ViewerTeamInvitationStatus { pending, accepted, revoked, expired };
// Where an invitation's e-mail stands; independent of its acceptance.
enum class ViewerTeamEmailStatus { notSent, sending, sent, uncertain, failed };

// The backend's names of the values ("owner", "not_sent", ...), compared exactly.
QString viewerTeamWireName(ViewerTeamRole role);
QString viewerTeamWireName(ViewerTeamInvitationStatus status);
QString viewerTeamWireName(ViewerTeamEmailStatus status);
std::optional<ViewerTeamRole> viewerTeamRoleFromWire(const QString &name);
std::optional<ViewerTeamInvitationStatus> viewerTeamInvitationStatusFromWire(const QString &name);
std::optional<ViewerTeamEmailStatus> viewerTeamEmailStatusFromWire(const QString &name);

} // namespace korvane
