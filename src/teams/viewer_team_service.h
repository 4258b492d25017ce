#pragma once

#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QString>

namespace korvane {

class SupabaseViewerCloudTransport;

// The team service of the cloud connection, as far as opening shared projects needs it.
class ViewerTeamService
{
public:
    virtual ~ViewerTeamService() = default;

    // The shared project as the backend resolves it now for the signed-in member; it must
    // name the asked team, owner and project, else ViewerTeamException invalidData.
    virtual QFuture<ViewerTeamSharedProject> resolveSharedProject(
        const QString &ownerId, const QString &projectId, const QString &teamId) = 0;
};

// The team service over the transport's team-authenticated procedure calls.
class SupabaseViewerTeamService : public ViewerTeamService
{
public:
    explicit SupabaseViewerTeamService(SupabaseViewerCloudTransport &transport);

    QFuture<ViewerTeamSharedProject> resolveSharedProject(
        const QString &ownerId, const QString &projectId, const QString &teamId) override;

private:
    SupabaseViewerCloudTransport &m_transport;
};

} // namespace korvane
