#pragma once

#include "teams/viewer_team_opened_project.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QList>

#include <memory>

namespace korvane {

class ViewerSharedProjectPreviewGateway;

// The team backend as the page's team-shared projects use it: the team service's lists and
// the cloud's downloads of shared projects. The program gives the one over the cloud service's
// team service (`viewerTeamProjectSources`, src/teams); tests give fakes. Futures fail with
// ViewerTeamException, or with what the transport raised.
class TeamProjectSources
{
public:
    virtual ~TeamProjectSources();

    // The team service exists (the cloud is configured and serves teams).
    virtual bool isAvailable() const = 0;
    virtual QFuture<ViewerTeamOverview> listTeams() = 0;
    virtual QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() = 0;
    // Resolves, downloads and verifies the shared project into a temporary folder of its own.
    virtual QFuture<std::shared_ptr<ViewerTeamOpenedProject>> openSharedProject(
        const ViewerTeamSharedProject &project) = 0;
    // Checks access, identity and the local file again; conflict when the revision changed.
    virtual QFuture<ViewerTeamSharedProject> revalidateSharedProject(
        const std::shared_ptr<ViewerTeamOpenedProject> &opened) = 0;
    // Where the cards of shared projects take their pictures from; none without.
    virtual ViewerSharedProjectPreviewGateway *previewGateway() { return nullptr; }
};

} // namespace korvane
