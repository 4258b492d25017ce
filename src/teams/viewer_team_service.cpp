/*
 * Asks the backend to resolve one shared project and accepts the answer only if it names the team,
 * owner and project asked for. A failed call skips the check and passes its failure on through the
 * returned future.
 */
#include "teams/viewer_team_service.h"

#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_team_exception.h"

namespace korvane {

SupabaseViewerTeamService::SupabaseViewerTeamService(SupabaseViewerCloudTransport &transport)
    : m_transport(transport)
{
}

QFuture<ViewerTeamSharedProject> SupabaseViewerTeamService::resolveSharedProject(
    const QString &ownerId, const QString &projectId, const QString &teamId)
{
    Json parameters = Json::object();
    parameters["p_team_id"] = teamId.toStdString();
    parameters["p_owner_id"] = ownerId.toStdString();
    parameters["p_project_id"] = projectId.toStdString();
    // The continuation may run after this method has returned, so it captures copies of the ids,
    // not the caller's references.
    return m_transport.teamRpc(QStringLiteral("viewer_team_resolve_project"), parameters)
        .then([ownerId, projectId, teamId](const Json &reply) {
            ViewerTeamSharedProject shared = ViewerTeamSharedProject::fromJson(reply);
            // Team and owner ids may differ in letter case, so "AB1" matches "ab1"; the project id
            // must match exactly.
            if (shared.teamId.compare(teamId, Qt::CaseInsensitive) != 0
                || shared.project.ownerId.compare(ownerId, Qt::CaseInsensitive) != 0
                || shared.project.projectId != projectId) {
                throw ViewerTeamException::invalidData();
            }
            return shared;
        });
}

} // namespace korvane
