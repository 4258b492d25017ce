#pragma once

namespace korvane {

class ViewerCloudService;
struct PageServices;

// Gives the cloud service its team service (made on first use), which the top bar's teams
// button, the inbox's access view, cloud reviews and the move preflight take from it: the team
// procedures over the service's transport, with the review calls forwarded to the cloud review
// gateway of photo moves (registration and load).
void useViewerTeamService(ViewerCloudService &service);

// The page's team notification store: ViewerTeamNotificationStore in the folder the page names
// ("team-notifications" beside the recent files).
void useViewerTeamNotifications(PageServices &services);

} // namespace korvane
