#pragma once

#include "base/instant.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QList>
#include <QString>

namespace korvane {

class ViewerTeamMailMemory;

// The searches, orders and filters of the team administration and member pages; they stay in
// force while the dialog is open. Search texts are kept trimmed and in lower case.
struct ViewerTeamAdminFilters
{
    QString memberSearch;
    QString memberSort = QStringLiteral("active"); // "active", "email" or "recent"
    QString invitationSearch;
    QString invitationFilter = QStringLiteral("all"); // or pending, accepted, expired, revoked
    bool unsentOnly = false;
    QString teamProjectSearch;
    bool projectsExpanded = false;
    QString memberProjectSearch;
};

// A typed search as the filters keep it.
QString viewerTeamSearchText(const QString &typed);

// The members the administration page shows, in its order.
QList<ViewerTeamMember> viewerTeamShownMembers(
    const ViewerTeamAdminSnapshot &admin, const ViewerTeamAdminFilters &filters);
// The invitations the administration page shows, in its order.
QList<ViewerTeamInvitation> viewerTeamShownInvitations(const ViewerTeamAdminSnapshot &admin,
    const ViewerTeamAdminFilters &filters, const ViewerTeamMailMemory &mail, const Instant &now);
// An invitation's status for the filter: a pending one whose expiry passed counts as "expired".
QString viewerTeamInvitationFilterStatus(
    const ViewerTeamInvitation &invitation, const Instant &now);

// The member owns the project.
bool viewerTeamOwns(const ViewerTeamMember &member, const ViewerTeamProjectRef &project);
// The member owns the project or, while active, has an active grant for it.
bool viewerTeamSees(const ViewerTeamAdminSnapshot &admin, const ViewerTeamMember &member,
    const ViewerTeamProjectRef &project, const Instant &now);
// The first grant of the member for the project, active or not.
std::optional<ViewerTeamGrant> viewerTeamGrantOf(const ViewerTeamAdminSnapshot &admin,
    const QString &userId, const ViewerTeamProjectRef &project);

} // namespace korvane
