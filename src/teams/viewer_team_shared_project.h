#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "cloud/library/viewer_cloud_backup.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// A cloud project as another account shares it: whose it is, which one, its name and when the
// team's access to it ends (none: no end).
struct ViewerTeamProjectRef
{
    QString ownerId;
    QString projectId;
    QString projectName{};
    std::optional<Instant> expiresAt{};

    bool operator==(const ViewerTeamProjectRef &) const = default;

    // The owner id and the project id joined with "/": the project whatever team shares it.
    QString projectKey() const { return ownerId + u'/' + projectId; }
    // The form project selections travel in: "owner_id", "project_id" and, only when set,
    // "expires_at" as UTC ISO-8601 text; never the name.
    Json toJson() const;
    // "owner_id", "project_id", "project_name" and "expires_at" of `value`; fails with
    // ViewerTeamException invalidData.
    static ViewerTeamProjectRef fromJson(const Json &value);
};

// A project shared with the signed-in account through a team, read-only; archived photos stay
// hidden from it. Built by fromJson from the team procedures' answers, every field checked.
struct ViewerTeamSharedProject
{
    static constexpr int kMaxArchivedPhotoIds = 10000;

    ViewerTeamProjectRef project;
    QSet<QString> archivedPhotoIds;
    QString teamId;
    QString teamName;
    // The owner's current revision of the project.
    ViewerCloudBackup backup;
    std::optional<Instant> accessExpiresAt;

    bool operator==(const ViewerTeamSharedProject &) const = default;

    // The team id, the owner id and the project id joined with "/": tells shared projects
    // apart everywhere (lists, tabs, previews).
    QString identity() const;

    // Fails with ViewerTeamException invalidData; the revision's own format failures
    // (FormatException) pass unchanged.
    static ViewerTeamSharedProject fromJson(const Json &value);
};

} // namespace korvane
