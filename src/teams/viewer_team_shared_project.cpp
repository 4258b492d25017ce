/*
 * Converts shared projects and their references between JSON and checked values.
 * ViewerTeamSharedProject::fromJson reads the team fields, the project reference and the archived
 * ids from one row, and the revision from its nested "backup" object. The reference is read before
 * the revision, which needs its owner id. toJson is no mirror of fromJson: it writes what a
 * selection needs and leaves the name out.
 */
#include "teams/viewer_team_shared_project.h"

#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_json_reading_p.h"

namespace korvane {

Json ViewerTeamProjectRef::toJson() const
{
    Json json = Json::object();
    json["owner_id"] = jsonString(ownerId);
    json["project_id"] = jsonString(projectId);
    if (expiresAt) {
        json["expires_at"] = jsonString(formatIso8601Utc(*expiresAt));
    }
    return json;
}

ViewerTeamProjectRef ViewerTeamProjectRef::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamProjectRef project;
    project.ownerId = team_json::id(row, "owner_id");
    project.projectId = team_json::text(row, "project_id", 100);
    project.projectName = team_json::text(row, "project_name", 80);
    project.expiresAt = team_json::date(row, "expires_at");
    return project;
}

QString ViewerTeamSharedProject::identity() const
{
    // The same project shared by two teams has two identities, "t1/o1/p1" and "t2/o1/p1", but one
    // projectKey, "o1/p1".
    return teamId + u'/' + project.projectKey();
}

namespace {

QSet<QString> readArchivedPhotoIds(const Json &list)
{
    // A null list is refused, not taken as empty, since that would present archived photos as
    // visible. The limit applies to the raw entries, before the set drops repeats.
    if (!list.is_array() || list.size() > size_t(ViewerTeamSharedProject::kMaxArchivedPhotoIds)) {
        throw ViewerTeamException::invalidData();
    }
    QSet<QString> ids;
    for (const Json &entry : list) {
        if (!entry.is_string()) {
            throw ViewerTeamException::invalidData();
        }
        const QString photoId = QString::fromStdString(entry.get<std::string>());
        // The limit of 160 counts UTF-16 units, not bytes of the JSON text.
        if (photoId.isEmpty() || photoId.size() > 160) {
            throw ViewerTeamException::invalidData();
        }
        ids.insert(photoId);
    }
    return ids;
}

} // namespace

ViewerTeamSharedProject ViewerTeamSharedProject::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamSharedProject shared;
    shared.teamId = team_json::id(row, "team_id");
    shared.teamName = team_json::text(row, "team_name", 80);
    // The project's fields lie in the same row as the team's, so the whole row is passed on.
    shared.project = ViewerTeamProjectRef::fromJson(row);
    const Json &backup = team_json::object(team_json::member(row, "backup"));
    // The owner's revision, read against the owner rather than the signed-in account.
    shared.backup = ViewerCloudBackup::fromJson(backup, shared.project.ownerId);
    // The revision carries a project id of its own; without this check, another project's revision
    // could be kept under this identity.
    if (shared.backup.projectId != shared.project.projectId) {
        throw ViewerTeamException::invalidData();
    }
    shared.archivedPhotoIds = readArchivedPhotoIds(team_json::member(row, "archived_photo_ids"));
    // Separate from project.expiresAt, which comes from "expires_at" in the same row.
    shared.accessExpiresAt = team_json::date(row, "access_expires_at");
    return shared;
}

} // namespace korvane
