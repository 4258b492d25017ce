#pragma once

#include "teams/viewer_team_admin_snapshot.h"

#include <QList>
#include <QString>

namespace korvane {

// The people the quick sharing of a project offers and finds.

// The most suggestions shown under the people search.
inline constexpr qsizetype kMaxViewerQuickShareSuggestions = 12;

// A search text as people are matched: lower case, "č" and "ć" as "c", "š" as "s", "ž" as
// "z", every run of characters other than a to z, 0 to 9 and "@" as one space, trimmed.
QString normalizeViewerPeopleQuery(const QString &text);

// The name a member is shown by: the display name, else the e-mail.
QString viewerMemberLabel(const ViewerTeamMember &member);

// The snapshot's active members other than the user, by the name order of their labels.
QList<ViewerTeamMember> viewerQuickShareOffered(
    const ViewerTeamAdminSnapshot &snapshot, const QString &accountId);

// The offered members not yet selected whose label, a space and e-mail contain the query once
// both are normalised; the first 12. An empty query matches everyone.
QList<ViewerTeamMember> viewerQuickShareSuggestions(
    const QList<ViewerTeamMember> &offered, const QList<QString> &selected, const QString &query);

} // namespace korvane
