#pragma once

#include "teams/viewer_team_project_preview.h"

#include <QFuture>

#include <optional>

namespace korvane {

// Where the cards of shared projects take their pictures from: the cloud's shared projects
// (ViewerCloudSharedProjects) in the program, fakes in tests. None when there is no picture;
// a failure means no picture as well.
class ViewerSharedProjectPreviewGateway
{
public:
    virtual ~ViewerSharedProjectPreviewGateway();

    virtual QFuture<std::optional<ViewerTeamProjectPreview>> loadSharedProjectPreview(
        const ViewerTeamSharedProject &shared) = 0;
};

} // namespace korvane
