#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_cloud_service_handle.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudTeamInvitations;
class HomeTeams;
class KorvaneViewerPage;
struct KorvaneWorkspaceSeams;
struct ViewerTeamMember;

// The management of a member's whole account that a team dialog offers.
using ViewerTeamManageAccount = std::function<QFuture<void>(const ViewerTeamMember &member)>;
// Asked as a team dialog opens: answers the account management while a system administrator is
// signed in, none otherwise.
using ViewerTeamManageAccountFor =
    std::function<QFuture<std::optional<ViewerTeamManageAccount>>(KorvaneViewerPage &page)>;

// What the program gives the team dialogs of its windows.
struct ViewerTeamDialogWiring
{
    ViewerCloudServiceHandle cloud;
    ViewerTeamManageAccountFor manageAccount;
    // The page's cloud dialog, where an invitation's sign-in or change of account happens:
    // whether it is open, and showing it (the future ends when it closed). Empty: none.
    std::function<bool(KorvaneViewerPage &page)> isCloudDialogOpen;
    std::function<QFuture<void>(KorvaneViewerPage &page, bool resumeInvitation)> showCloudProjects;
};

// Puts the team dialog in the program: the top bar's teams button and the cloud inbox's access
// open it through the page's TeamInvitationController.
void useViewerTeamDialog(KorvaneWorkspaceSeams &seams, ViewerTeamDialogWiring wiring);

// The page's pending invitation of an app link and its teams dialog: a TeamInvitationController
// over the page, the cloud dialog and the team dialog of `wiring`.
std::shared_ptr<CloudTeamInvitations> viewerTeamInvitations(
    KorvaneViewerPage &page, ViewerTeamDialogWiring wiring);

// The home screen's teams: whether a team service serves the signed-in account, and a project
// card's share action, which opens the team dialog focused on that project, and the pending
// invitation's notice and handling.
std::shared_ptr<HomeTeams> viewerHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring);

} // namespace korvane
