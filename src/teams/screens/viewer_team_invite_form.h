#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_project.h"
#include "teams/viewer_team_admin_snapshot.h"
#include "teams/viewer_team_invitation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// What sending to one reviewed recipient came to; pending while it is processed.
struct ViewerTeamInvitationOutcome
{
    QString email;
    std::optional<ViewerTeamInvitation> invitation{}; // issued, or the pending one found
    std::optional<ViewerTeamMember> member{}; // the active member with this address
    bool existing = false; // nothing new was issued: a member or invitation was there
    std::optional<ViewerTeamEmailResult> mailResult{};
    std::optional<QString> message{};
    bool pending = false;

    bool operator==(const ViewerTeamInvitationOutcome &) const = default;
};

// The invite form of the team dialog: recipients, the chosen projects (by owner "/" project
// key), the common end of access and whether e-mail goes too; for an edited or renewed
// invitation, that invitation. It also keeps the reviewed recipients and their outcomes.
struct ViewerTeamInviteForm
{
    QString recipients;
    QSet<QString> selectedProjects;
    QString projectSearch; // trimmed, lower case
    bool sendEmail = true;
    std::optional<Instant> accessUntil;
    bool accessUntilChosen = false;
    std::optional<ViewerTeamInvitation> editingInvitation;
    bool renew = false;
    QList<QString> reviewedRecipients;
    QList<ViewerTeamInvitationOutcome> outcomes;

    bool isNew() const { return !editingInvitation; }
    bool isEditing() const { return editingInvitation && !renew; }
    // The invitation's projects end at more than one moment (no end counting as one).
    bool hasMixedEnds() const;
};

// The projects an invitation may name: the team's, the owner's own cloud projects and the
// focus project when the owner is the account, by key (later ones replacing earlier), sorted
// by name.
QList<ViewerTeamProjectRef> viewerTeamAvailableProjects(const ViewerTeamAdminSnapshot *admin,
    const QList<ViewerCloudProject> &cloudProjects, const QString &accountId,
    const std::optional<ViewerTeamProjectRef> &focusProject);

// The chosen available projects with the end each will get: the edited invitation's own end
// for a project it already has while no common date was chosen, else the form's.
QList<ViewerTeamProjectRef> viewerTeamInvitedProjects(
    const ViewerTeamInviteForm &form, const QList<ViewerTeamProjectRef> &available);

// The first active member, and the first pending invitation, with `email` in any case.
std::optional<ViewerTeamMember> viewerTeamExistingMember(
    const ViewerTeamAdminSnapshot &admin, const QString &email);
std::optional<ViewerTeamInvitation> viewerTeamExistingInvitation(
    const ViewerTeamAdminSnapshot &admin, const QString &email, const Instant &now);

} // namespace korvane
