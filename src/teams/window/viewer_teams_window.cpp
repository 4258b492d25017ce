/*
 * Installs two factories: the cloud service's team gateway and the page's team notification store.
 * Nothing is built here; the gateway factory later creates the team service, with a nested
 * callback that supplies its review and notification services.
 */
#include "teams/window/viewer_teams_window.h"

#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "review/cloud/review_notification_service.h"
#include "review/cloud/review_service.h"
#include "review/cloud/viewer_review_rpc_transport.h"
#include "shell/page/page_services.h"
#include "teams/notifications/viewer_team_notification_store.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"

namespace korvane {

void useViewerTeamService(ViewerCloudService &service)
{
    service.setTeamGatewayFactory(
        [](ViewerCloudService &cloud) -> std::unique_ptr<ViewerCloudTeamGateway> {
            // Both the transport and the callback refer to `cloud`, so the cloud service has to
            // outlive the gateway made here.
            return std::make_unique<SupabaseViewerTeamService>(
                std::make_unique<SupabaseViewerTeamTransport>(cloud),
                [&cloud](const ViewerTeamReviewSetup &setup) {
                    // Reviews and notifications follow the same stream of account changes, taken
                    // from the gateway's accountIdChanged signal, so both learn of a sign-in or
                    // sign-out from one source.
                    const ReviewAccountStream accounts = reviewAccountStreamOf(
                        &setup.accountChanges, &ViewerCloudTeamGateway::accountIdChanged);
                    ViewerTeamReviewServices services;
                    // Each service owns its own RPC transport, and both of these run over the
                    // cloud service's one transport.
                    services.reviews = std::make_unique<ReviewService>(setup.currentAccountId,
                        accounts, std::make_unique<ViewerReviewRpcTransport>(cloud.transport()));
                    services.notifications = std::make_unique<ReviewNotificationService>(
                        setup.currentAccountId, accounts,
                        std::make_unique<ViewerReviewRpcTransport>(cloud.transport()));
                    return services;
                });
        });
}

void useViewerTeamNotifications(PageServices &services)
{
    // The folder is passed in when the store is made, so this installation touches no files.
    services.teamNotificationStore =
        [](const QString &folder) -> std::unique_ptr<PageTeamNotificationStore> {
        return ViewerTeamNotificationStore::windows(folder);
    };
}

} // namespace korvane
