#pragma once

#include "base/instant.h"
#include "library/name_order/viewer_project_sort.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_project_notifications.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The decisions of the home screen's panel of shared projects, as plain functions.

// Cards stand 16 apart in both directions: three from an available width of 980, two from
// 640, else one card of the full width.
inline constexpr qreal kViewerSharedCardGap = 16;
int viewerSharedCardColumns(qreal available);
qreal viewerSharedCardWidth(qreal available);

// What a cached picture is valid for: the identity, the revision's id and SHA-256, the access
// end as UTC ISO-8601 ("null" without one) and the archived photo ids sorted by code units and
// joined with ",", all joined with ":".
QString viewerSharedCardContext(const ViewerTeamSharedProject &project);

// The cards of one team under its heading.
struct ViewerSharedProjectGroup
{
    QString teamId;
    QString teamName;
    QList<ViewerTeamSharedProject> projects;

    bool operator==(const ViewerSharedProjectGroup &) const = default;
};

// The projects shown (all, or those of the focused team) in the section's order (the revision's
// update time, the name, the identity), grouped by team in the order each team first occurs.
QList<ViewerSharedProjectGroup> viewerSharedProjectGroups(
    const QList<ViewerTeamSharedProject> &projects, const std::optional<QString> &focusedTeamId,
    ViewerProjectSort sort);

// The overview's invitations still pending at `now`.
qsizetype viewerPendingInvitationCount(
    const std::optional<ViewerTeamOverview> &overview, const Instant &now = Instant::now());
// "Ekipa in dostopi", with " · " + n + " povabil" while n invitations wait.
QString viewerTeamManageLabel(qsizetype pendingInvitations);
QString viewerTeamInvitationsLabel(qsizetype pendingInvitations);

// The focused team's name: from its shown projects, else the overview's teams, else "Ekipa".
QString viewerFocusedTeamName(const QString &teamId, const QList<ViewerTeamSharedProject> &projects,
    const std::optional<ViewerTeamOverview> &overview);

// "Novi projekti: n" and "Nove različice: n", each only when not zero, joined with " · ".
QString viewerSharedNewsText(const ViewerTeamProjectNotifications &notifications);

// The text of an empty section: only when nothing loads, nothing failed, the overview is known
// and no project is shown.
struct ViewerSharedEmptyState
{
    bool loading = false;
    bool failed = false;
    bool overviewKnown = false;
    bool hasTeams = false;
    bool teamFocused = false;
    qsizetype shown = 0;
};
std::optional<QString> viewerSharedEmptyText(const ViewerSharedEmptyState &state);

// "Novo dodeljeno" for a newly shared project (also when it has a new version), else
// "Nova različica"; marks are kept per owner and project, whatever team shares it.
std::optional<QString> viewerSharedUnreadBadge(
    const ViewerTeamSharedProject &project, const ViewerTeamProjectNotifications &notifications);

// A date on the cards and in the access sheet: local time as "05.03.2025 09:07".
QString viewerSharedDate(const Instant &instant);

// The card's hover text: the name with " · Samo ogled", the published version's date and the
// badge, one to a line.
QString viewerSharedCardTooltip(
    const ViewerTeamSharedProject &project, const std::optional<QString> &badge);

// How long the access lasts: "Do preklica s strani skrbnika" without an end, else "Do " + date.
QString viewerSharedAccessValidity(const ViewerTeamSharedProject &project);

} // namespace korvane
