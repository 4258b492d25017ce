#pragma once

#include "cloud/viewer_cloud_team_gateway.h"
#include "review/review_editing_gateway.h"
#include "review/review_notification_gateway.h"
#include "teams/viewer_team_access_review.h"
#include "teams/viewer_team_admin_snapshot.h"
#include "teams/viewer_team_invitation.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The client of the team backend: every operation checks its input, runs one procedure (or
// the invitation e-mail function) as the signed-in user, accepts only an answer that reads as
// the expected records and echoes what was asked, and ends as accountChanged when the account
// changed meanwhile. It is also the review gateway of cloud and team-shared projects, which it
// forwards to the review service it owns, and the gateway of the account's review notifications,
// forwarded to the notification service it owns. Futures fail with ViewerTeamException (the review
// operations with ReviewException); a shared project's revision row may fail with its own
// FormatException.
class ViewerTeamService : public ViewerCloudTeamGateway,
                          public ReviewEditingGateway,
                          public ReviewNotificationGateway
{
    Q_OBJECT

public:
    using ViewerCloudTeamGateway::ViewerCloudTeamGateway;
    ~ViewerTeamService() override;

    // One answer for the team calls and the review calls alike.
    std::optional<QString> currentAccountId() const override = 0;
    ReviewGateway &reviewGateway() override { return *this; }
    ReviewNotificationGateway *notificationGateway() override { return this; }
    ReviewAccountEvents &accountIds() override = 0;
    void dispose() override = 0;
    // Without a notification service every notification call fails with unavailable.
    QFuture<QList<ReviewNotification>> listNotifications() override;
    QFuture<void> acknowledgeNotifications(const QList<QString> &ids) override;
    QFuture<ReviewNotificationPreferences> getNotificationPreferences() override;
    QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &preferences) override;

    virtual QFuture<ViewerTeamOverview> listTeams() = 0;
    // Pairwise different identities, in the backend's order.
    virtual QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() = 0;
    // The shared project as the backend resolves it now for the signed-in member; it must
    // name the asked team, owner and project.
    virtual QFuture<ViewerTeamSharedProject> resolveSharedProject(
        const QString &ownerId, const QString &projectId, const QString &teamId) = 0;
    virtual QFuture<ViewerTeamAdminSnapshot> loadAdmin(const QString &teamId) = 0;
    // Grants (or withdraws) a member's view of a project through the team.
    virtual QFuture<void> setProjectAccess(bool allowed, const ViewerTeamProjectRef &project,
        const QString &teamId, const QString &userId) = 0;
    // Sets the end of a member's view (none: no end); an end must lie ahead.
    virtual QFuture<void> setProjectAccessUntil(const std::optional<Instant> &expiresAt,
        const ViewerTeamProjectRef &project, const QString &teamId, const QString &userId) = 0;
    // Adds one of the signed-in owner's projects to the team.
    virtual QFuture<void> attachProject(
        const ViewerTeamProjectRef &project, const QString &teamId) = 0;
    // What revoking the member's access would take away.
    virtual QFuture<ViewerTeamAccessReview> reviewMemberAccess(
        const QString &teamId, const QString &userId) = 0;
    // Makes the member an admin or a plain member; none ends the membership with its access.
    // The owner role is never given here.
    virtual QFuture<void> setMemberRole(const std::optional<ViewerTeamRole> &role,
        const QString &teamId, const QString &userId) = 0;
    virtual QFuture<void> revokeInvitation(const QString &invitationId) = 0;
    // Invites one address to the team with the selected projects (1 to 200).
    virtual QFuture<ViewerTeamInvitation> invite(const QString &email,
        const QList<ViewerTeamProjectRef> &projects, const QString &teamId) = 0;
    // A new invitation in place of an expired one; the answer has a new id.
    virtual QFuture<ViewerTeamInvitation> renewInvitation(
        const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects) = 0;
    // The same invitation with another selection; the answer keeps its id.
    virtual QFuture<ViewerTeamInvitation> updateInvitation(
        const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects) = 0;
    virtual QFuture<ViewerTeam> createTeam(const QString &name) = 0;
    // Joins the team of an invitation addressed to the signed-in user's confirmed e-mail.
    virtual QFuture<void> accept(const QString &invitationId) = 0;
    // Sends the invitation's e-mail; an answer for another invitation is uncertain.
    virtual QFuture<ViewerTeamEmailResult> sendInvitationEmail(const QString &invitationId) = 0;
    // Prepares a reminder, then sends the same invitation's e-mail.
    virtual QFuture<ViewerTeamEmailResult> sendInvitationReminder(const QString &invitationId) = 0;
};

} // namespace korvane
