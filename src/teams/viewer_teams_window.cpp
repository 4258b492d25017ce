/*
 * Connects the team features to the cloud service and the page services. Each function hands over
 * a factory, so the team service and the notification store are built when that factory is called,
 * not here.
 */
#include "teams/viewer_teams_window.h"

#include "cloud/viewer_cloud_service.h"
#include "shell/page/page_services.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"
#include "teams/viewer_team_notification_store.h"
#include "transfer/moves/viewer_cloud_move_review_gateway.h"

namespace korvane {

void useViewerTeamService(ViewerCloudService &service)
{
    service.setTeamGatewayFactory(
        [](ViewerCloudService &cloud) -> std::unique_ptr<ViewerCloudTeamGateway> {
            // The new service takes ownership of its transport. The review factory keeps a
            // reference to the cloud service, which must therefore outlive every call of that
            // factory.
            return std::make_unique<SupabaseViewerTeamService>(
                std::make_unique<SupabaseViewerTeamTransport>(cloud),
                [&cloud](const ViewerTeamReviewSetup &) -> std::unique_ptr<ReviewGateway> {
                    return std::make_unique<ViewerCloudMoveReviewGateway>(cloud.transport());
                });
        });
}

void useViewerTeamNotifications(PageServices &services)
{
    services.teamNotificationStore =
        [](const QString &folder) -> std::unique_ptr<PageTeamNotificationStore> {
        return ViewerTeamNotificationStore::windows(folder);
    };
}

} // namespace korvane
