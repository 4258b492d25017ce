/*
 * Reads a team's administration data from JSON and answers whether a user can see a project. The
 * snapshot reader first fills the team and its lists through the readers of the single types, then
 * checks them against each other and throws if they disagree. Grants refer to members and projects
 * by id, and the same matching helper serves both that check and the later access query.
 */
#include "teams/viewer_team_admin_snapshot.h"

#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_input_rules_p.h"
#include "teams/viewer_team_json_reading_p.h"

#include <algorithm>

namespace korvane {

namespace {

using team_rules::sameId;

// A project is identified by owner and project id together, so the same project id under another
// owner does not match. Owner ids go through sameId, while project ids must be equal exactly.
bool grantsProject(const ViewerTeamGrant &grant, const QString &ownerId, const QString &projectId)
{
    return sameId(grant.ownerId, ownerId) && grant.projectId == projectId;
}

std::optional<QString> lenientDisplayName(const Json &row)
{
    const Json &value = team_json::member(row, "display_name");
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString name = qStringFromJson(value);
    const QString trimmed = name.trimmed();
    // The limit applies to the untrimmed text, in UTF-16 units: 158 letters with three spaces
    // around them make 161 and give no name.
    if (trimmed.isEmpty() || name.size() > ViewerTeamMember::kMaxDisplayName) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace

ViewerTeamMember ViewerTeamMember::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamMember member;
    member.userId = team_json::id(row, "user_id");
    member.email = team_json::email(row);
    member.role = team_json::role(row);
    const Json &status = team_json::member(row, "status");
    // An unknown status is refused instead of being read as revoked, since isActive can hold just
    // these two states.
    if (status != "active" && status != "revoked") {
        throw ViewerTeamException::invalidData();
    }
    member.isActive = status == "active";
    member.displayName = lenientDisplayName(row);
    member.joinedAt = team_json::date(row, "joined_at");
    // Read without keeping the result: the member has no field for the revocation date.
    team_json::date(row, "revoked_at");
    return member;
}

bool ViewerTeamGrant::isActive(const Instant &now) const
{
    // The end itself no longer counts: with an end at 1000 microseconds, 999 is active and 1000 is
    // not.
    return !expiresAt || now.microsecondsSinceEpoch < expiresAt->microsecondsSinceEpoch;
}

ViewerTeamGrant ViewerTeamGrant::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamGrant grant;
    grant.userId = team_json::id(row, "user_id");
    grant.ownerId = team_json::id(row, "owner_id");
    grant.projectId = team_json::text(row, "project_id", 100);
    grant.expiresAt = team_json::date(row, "expires_at");
    return grant;
}

ViewerTeamAuditEntry ViewerTeamAuditEntry::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamAuditEntry entry;
    entry.action = team_json::text(row, "action", 80);
    entry.createdAt = team_json::requiredDate(row, "created_at");
    entry.actorEmail = team_json::optionalText(row, "actor_email", 254);
    entry.targetEmail = team_json::optionalText(row, "target_email", 254);
    entry.projectName = team_json::optionalText(row, "project_name", 80);
    return entry;
}

bool ViewerTeamAdminSnapshot::hasAccess(
    const QString &userId, const ViewerTeamProjectRef &project, const Instant &now) const
{
    // One active grant is enough, so an expired grant for the same user and project does not hide
    // a later one.
    return std::any_of(grants.cbegin(), grants.cend(), [&](const ViewerTeamGrant &grant) {
        return sameId(grant.userId, userId)
            && grantsProject(grant, project.ownerId, project.projectId) && grant.isActive(now);
    });
}

ViewerTeamAdminSnapshot ViewerTeamAdminSnapshot::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamAdminSnapshot snapshot;
    snapshot.team = ViewerTeam::fromJson(team_json::member(row, "team"));
    snapshot.members = team_json::list(row, "members", ViewerTeamMember::fromJson);
    snapshot.invitations = team_json::list(row, "invitations", ViewerTeamInvitation::fromJson);
    snapshot.projects = team_json::list(row, "projects", ViewerTeamProjectRef::fromJson);
    snapshot.grants = team_json::list(row, "grants", ViewerTeamGrant::fromJson);
    snapshot.audit = team_json::list(row, "audit", ViewerTeamAuditEntry::fromJson);
    // These checks wait until the lists are read because they compare them with one another. A
    // reader with the plain member role has no administrator's view, so such data is refused.
    if (snapshot.team.role == ViewerTeamRole::member) {
        throw ViewerTeamException::invalidData();
    }
    for (const ViewerTeamInvitation &invitation : snapshot.invitations) {
        if (!sameId(invitation.teamId, snapshot.team.id)) {
            throw ViewerTeamException::invalidData();
        }
    }
    // Each grant must resolve to entries of this same snapshot. A revoked member still counts as
    // listed, since only the id is compared; a single unmatched grant rejects the whole snapshot.
    for (const ViewerTeamGrant &grant : snapshot.grants) {
        const bool memberListed = std::any_of(snapshot.members.cbegin(), snapshot.members.cend(),
            [&](const ViewerTeamMember &member) { return sameId(member.userId, grant.userId); });
        const bool projectListed = std::any_of(snapshot.projects.cbegin(), snapshot.projects.cend(),
            [&](const ViewerTeamProjectRef &project) {
                return grantsProject(grant, project.ownerId, project.projectId);
            });
        if (!memberListed || !projectListed) {
            throw ViewerTeamException::invalidData();
        }
    }
    return snapshot;
}

} // namespace korvane
