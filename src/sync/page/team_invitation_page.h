#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// What the teams dialog is opened with for an invitation or the teams action.
struct TeamDialogRequest
{
    QString accountId;
    std::optional<QString> invitationId;
    std::optional<ViewerCloudProject> focusProject;
    // The team just joined, with its one project when it shares exactly one.
    std::function<void(const QString &teamId, const std::optional<QString> &projectId)> onAccepted;
    // Given only with an invitation: the user wants to sign in with another account.
    std::function<void()> onChangeAccount;
};

// What team invitations and the teams dialog ask of the page they run on.
class TeamInvitationPage
{
public:
    virtual ~TeamInvitationPage();

    virtual bool isMounted() const = 0;
    // No invitation opens while the page is busy, the cloud dialog is open, a sibling launch
    // is pending or another screen lies over the page.
    virtual bool isBusy() const = 0;
    virtual bool isCloudDialogOpen() const = 0;
    virtual bool isSiblingLaunchPending() const = 0;
    virtual bool isTopmost() const = 0;

    virtual std::optional<QString> pendingInvitationId() const = 0;
    virtual void clearPendingInvitation() = 0;
    virtual void showHome() = 0;
    // The home screen shows the invitation's message and handling mark again.
    virtual void updateScreen() = 0;

    virtual bool hasCloudService() const = 0;
    virtual std::optional<QString> signedInAccountId() const = 0;
    // Rises with every change of the signed-in account.
    virtual quint64 accountTicket() const = 0;
    // The cloud dialog (the user may sign in or change the account there); ends when closed.
    virtual QFuture<void> showCloudProjects(bool resumeInvitation) = 0;

    virtual bool hasTeamService() const = 0;
    // The account the team service serves now; none without one.
    virtual std::optional<QString> teamServiceAccountId() const = 0;
    // Ends when the dialog closed: true after an acceptance (or a change, for the teams
    // action).
    virtual QFuture<bool> showTeamDialog(const TeamDialogRequest &request) = 0;

    virtual bool isTeamRefreshRunning() const = 0;
    // Ends with the running team refresh; none when it gives no completion.
    virtual std::optional<QFuture<void>> teamRefreshCompletion() const = 0;
    virtual QFuture<void> refreshTeamProjects(bool background) = 0;
    virtual std::optional<ViewerTeamSharedProject> sharedProject(
        const QString &teamId, const QString &projectId) const = 0;
    virtual bool hasTeamError() const = 0;
    virtual QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) = 0;
    // The team's shared projects on the home screen.
    virtual void showSharedProjects(const QString &teamId) = 0;
};

} // namespace korvane
