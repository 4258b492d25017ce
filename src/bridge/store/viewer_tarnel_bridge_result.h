#pragma once

#include "bridge/requests/viewer_tarnel_request.h"
#include "cloud/library/viewer_cloud_project.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>

#include <optional>

namespace korvane {

// What an open request hands to the page's room opening: the request, the project it opens
// (the signed-in owner's own, or one shared with the account; exactly one of the two) and
// the rooms linked to the project's spaces.
struct ViewerTarnelBridgeResult
{
    ViewerTarnelRequest request;
    std::optional<ViewerCloudProject> cloudProject;
    QList<ViewerTarnelRoomMapping> roomMappings;
    std::optional<ViewerTeamSharedProject> sharedProject;

    bool operator==(const ViewerTarnelBridgeResult &) const = default;

    // The own project's id when there is one, else the shared project's.
    QString projectId() const
    {
        if (cloudProject) {
            return cloudProject->projectId;
        }
        return sharedProject ? sharedProject->project.projectId : QString();
    }
};

} // namespace korvane
