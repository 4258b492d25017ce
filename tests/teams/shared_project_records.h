/*
 * Builds ready-made records whose related fields agree: the backup repeats the owner, id and name
 * of its project, and some ids are derived from the arguments. A shared project or member depends
 * on its arguments alone, while an invitation also depends on the clock.
 */
#pragma once

#include "teams/viewer_team_admin_snapshot.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_shared_project.h"

#include <QString>

namespace korvane::testing {

// Shared projects, teams and members for the screens of shared projects, built in code.

inline ViewerTeamSharedProject sharedProjectOf(const QString &teamId, const QString &teamName,
    const QString &projectId, const QString &name, qint64 updatedSeconds = 1'700'000'000,
    const QString &ownerId = QStringLiteral("owner-1"), const QString &sha = QString(64, u'a'))
{
    ViewerTeamSharedProject shared;
    shared.project = { ownerId, projectId, name, std::nullopt };
    shared.teamId = teamId;
    shared.teamName = teamName;
    shared.backup.id = QStringLiteral("rev-") + projectId;
    shared.backup.userId = ownerId;
    shared.backup.projectId = projectId;
    shared.backup.projectName = name;
    shared.backup.sha256 = sha;
    // Equal to the hash, so two records built with the default hash share a revision key too; pass
    // another one to tell revisions apart.
    shared.backup.revisionKey = sha;
    shared.backup.projectUpdatedAt = Instant::fromMilliseconds(updatedSeconds * 1000);
    return shared;
}

inline ViewerTeamInvitation pendingInvitation(const QString &teamName)
{
    ViewerTeamInvitation invitation;
    invitation.id = QStringLiteral("inv-") + teamName;
    invitation.teamId = QStringLiteral("team-") + teamName;
    invitation.teamName = teamName;
    invitation.email = QStringLiteral("jaz@example.com");
    // The clock's microseconds are divided by 1000 to match the seven days, 604,800,000 ms, which
    // are then added.
    invitation.expiresAt = Instant::fromMilliseconds(
        Instant::now().microsecondsSinceEpoch / 1000 + qint64(7) * 24 * 3600 * 1000);
    return invitation;
}

inline ViewerTeamMember memberOf(const QString &userId, const QString &email,
    std::optional<QString> displayName = std::nullopt, bool active = true,
    ViewerTeamRole role = ViewerTeamRole::member)
{
    ViewerTeamMember member;
    member.userId = userId;
    member.email = email;
    member.displayName = std::move(displayName);
    member.isActive = active;
    member.role = role;
    return member;
}

} // namespace korvane::testing
