/*
 * Answers the questions the invite form raises without changing anything: which projects can be
 * offered, which end of access each chosen one gets, and whether an address already belongs to a
 * member or a pending invitation. The functions work only on their arguments and return copies.
 * Projects are matched by projectKey() throughout, so the keys in selectedProjects must come from
 * the same function.
 */
#include "teams/screens/viewer_team_invite_form.h"

#include <QMap>

#include <algorithm>

namespace korvane {

bool ViewerTeamInviteForm::hasMixedEnds() const
{
    if (!editingInvitation || editingInvitation->projects.isEmpty()) {
        return false;
    }
    const std::optional<Instant> first = editingInvitation->projects.front().expiresAt;
    // Comparing with the first is enough: if any two ends differ, at least one of them differs
    // from the first.
    return std::any_of(editingInvitation->projects.cbegin(), editingInvitation->projects.cend(),
        [&](const ViewerTeamProjectRef &project) { return project.expiresAt != first; });
}

QList<ViewerTeamProjectRef> viewerTeamAvailableProjects(const ViewerTeamAdminSnapshot *admin,
    const QList<ViewerCloudProject> &cloudProjects, const QString &accountId,
    const std::optional<ViewerTeamProjectRef> &focusProject)
{
    QMap<QString, ViewerTeamProjectRef> byKey;
    if (admin) {
        for (const ViewerTeamProjectRef &project : admin->projects) {
            byKey.insert(project.projectKey(), project);
        }
    }
    // Only projects whose latest backup belongs to this account are taken. They carry no end of
    // access and replace a team entry with the same key, so the name from the cloud wins.
    for (const ViewerCloudProject &project : cloudProjects) {
        if (project.latestBackup.userId == accountId) {
            const ViewerTeamProjectRef ref{ accountId, project.projectId, project.projectName, {} };
            byKey.insert(ref.projectKey(), ref);
        }
    }
    if (focusProject && focusProject->ownerId == accountId) {
        byKey.insert(focusProject->projectKey(), *focusProject);
    }
    QList<ViewerTeamProjectRef> projects = byKey.values();
    // The map yields its values in key order and the sort is stable, so projects with equal names
    // keep a fixed order. The comparison is case-sensitive: "Zeta" comes before "alfa".
    std::stable_sort(projects.begin(), projects.end(),
        [](const ViewerTeamProjectRef &a, const ViewerTeamProjectRef &b) {
            return a.projectName < b.projectName;
        });
    return projects;
}

QList<ViewerTeamProjectRef> viewerTeamInvitedProjects(
    const ViewerTeamInviteForm &form, const QList<ViewerTeamProjectRef> &available)
{
    QList<ViewerTeamProjectRef> invited;
    // Walking the available list keeps its order and drops selected keys that are no longer
    // available.
    for (const ViewerTeamProjectRef &project : available) {
        if (!form.selectedProjects.contains(project.projectKey())) {
            continue;
        }
        ViewerTeamProjectRef ref{ project.ownerId, project.projectId, project.projectName,
            form.accessUntil };
        // An own end may also be "no end", which then replaces the form's date. A project newly
        // added to the invitation finds no match and keeps the form's end.
        if (form.editingInvitation && !form.accessUntilChosen) {
            for (const ViewerTeamProjectRef &own : form.editingInvitation->projects) {
                if (own.projectKey() == project.projectKey()) {
                    ref.expiresAt = own.expiresAt;
                    break;
                }
            }
        }
        invited.append(ref);
    }
    return invited;
}

std::optional<ViewerTeamMember> viewerTeamExistingMember(
    const ViewerTeamAdminSnapshot &admin, const QString &email)
{
    for (const ViewerTeamMember &member : admin.members) {
        if (member.isActive && member.email.compare(email, Qt::CaseInsensitive) == 0) {
            return member;
        }
    }
    return std::nullopt;
}

std::optional<ViewerTeamInvitation> viewerTeamExistingInvitation(
    const ViewerTeamAdminSnapshot &admin, const QString &email, const Instant &now)
{
    for (const ViewerTeamInvitation &invitation : admin.invitations) {
        // A matching address that is no longer pending is passed over, so a later pending
        // invitation to it is still found.
        if (invitation.isPending(now)
            && invitation.email.compare(email, Qt::CaseInsensitive) == 0) {
            return invitation;
        }
    }
    return std::nullopt;
}

} // namespace korvane
