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
};

// Opens the team dialog over the page for the signed-in account, with its own cloud projects
// and focused on `project` when given; the dialog opens once at a time per page, and only with
// a team service and someone signed in. When it closed after a change under the same account
// the page's team projects are refreshed.
void showViewerTeamDialogOver(KorvaneViewerPage &page, const ViewerTeamDialogWiring &wiring,
    const std::optional<ViewerCloudProject> &project = std::nullopt);

// Puts the team dialog in the program: the top bar's teams button and the cloud inbox's access.
void useViewerTeamDialog(KorvaneWorkspaceSeams &seams, ViewerTeamDialogWiring wiring);

// The page's pending invitation of an app link: opened in the team dialog for the signed-in
// account, after the cloud dialog's sign-in (or change of account) when needed; accepted, it
// is no longer pending and the page lists its team projects again.
std::shared_ptr<CloudTeamInvitations> viewerTeamInvitations(
    KorvaneViewerPage &page, ViewerTeamDialogWiring wiring);

// The home screen's teams: whether a team service serves the signed-in account, and a project
// card's share action, which opens the team dialog focused on that project, and the pending
// invitation's notice and handling.
std::shared_ptr<HomeTeams> viewerHomeTeams(KorvaneViewerPage &page, ViewerTeamDialogWiring wiring);

} // namespace korvane
