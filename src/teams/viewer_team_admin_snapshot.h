#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "teams/viewer_team_invitation.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// A member of a team as its owner and administrators see it.
struct ViewerTeamMember
{
    static constexpr qsizetype kMaxDisplayName = 160;

    QString userId;
    QString email;
    ViewerTeamRole role = ViewerTeamRole::member;
    bool isActive = false; // else revoked
    // Trimmed; none when the backend's value is not a non-blank text of at most 160 characters,
    // which is no failure.
    std::optional<QString> displayName;
    std::optional<Instant> joinedAt;

    bool operator==(const ViewerTeamMember &) const = default;

    static ViewerTeamMember fromJson(const Json &value);
};

// One member's view of one project through the team, with its end (none: no end).
struct ViewerTeamGrant
{
    QString userId;
    QString ownerId;
    QString projectId;
    std::optional<Instant> expiresAt;

    bool operator==(const ViewerTeamGrant &) const = default;

    // No end, or the end still ahead of `now`.
    bool isActive(const Instant &now = Instant::now()) const;

    static ViewerTeamGrant fromJson(const Json &value);
};

// One line of a team's access history; the e-mails are shown as they came.
struct ViewerTeamAuditEntry
{
    QString action;
    Instant createdAt;
    std::optional<QString> actorEmail;
    std::optional<QString> targetEmail;
    std::optional<QString> projectName;

    bool operator==(const ViewerTeamAuditEntry &) const = default;

    static ViewerTeamAuditEntry fromJson(const Json &value);
};

// One team as its owner or an administrator manages it. Read only when it holds together: the
// reader's own role is not member, every invitation is of this team, and every grant names a
// listed member and a listed project.
struct ViewerTeamAdminSnapshot
{
    ViewerTeam team;
    QList<ViewerTeamMember> members;
    QList<ViewerTeamInvitation> invitations;
    QList<ViewerTeamProjectRef> projects;
    QList<ViewerTeamGrant> grants;
    QList<ViewerTeamAuditEntry> audit;

    bool operator==(const ViewerTeamAdminSnapshot &) const = default;

    // Some active grant gives `userId` the owner's project `project`.
    bool hasAccess(const QString &userId, const ViewerTeamProjectRef &project,
        const Instant &now = Instant::now()) const;

    static ViewerTeamAdminSnapshot fromJson(const Json &value);
};

} // namespace korvane
