/*
 * Turns shared projects, the team overview and notification marks into what a panel displays: card
 * geometry, a cache context, grouped cards and Slovenian texts. The functions keep no state and
 * change none of their arguments, so they can be called in any order. Some build on others: the
 * card width uses the column count, and the tooltip and access text use the common date format.
 * The number from viewerPendingInvitationCount has the type that both invitation labels take.
 */
#include "teams/viewer_shared_projects_rules.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace korvane {

namespace {

// Both bounds are inclusive, as the comparisons use >=: 980 gives three columns, 979.5 gives two,
// 640 still two and 639.5 one.
constexpr qreal kThreeColumnWidth = 980;
constexpr qreal kTwoColumnWidth = 640;

} // namespace

int viewerSharedCardColumns(qreal available)
{
    if (available >= kThreeColumnWidth) {
        return 3;
    }
    return available >= kTwoColumnWidth ? 2 : 1;
}

qreal viewerSharedCardWidth(qreal available)
{
    const int columns = viewerSharedCardColumns(available);
    // There is one gap fewer than there are columns: 980 gives (980 - 32) / 3 = 316 and 640 gives
    // (640 - 16) / 2 = 312. The column count is at least 1, so the division is always defined.
    return (available - kViewerSharedCardGap * (columns - 1)) / columns;
}

QString viewerSharedCardContext(const ViewerTeamSharedProject &project)
{
    // Sorting a copy makes equal sets of ids give equal text, whatever order the container yields
    // them in.
    QStringList archived(project.archivedPhotoIds.begin(), project.archivedPhotoIds.end());
    std::sort(archived.begin(), archived.end()); // by code units
    // The order of the parts belongs to the key: changing it makes contexts stored earlier stop
    // matching. With no archived ids the last part is empty and the text ends in ":".
    const QStringList parts{ project.identity(), project.backup.id, project.backup.sha256,
        project.accessExpiresAt ? formatIso8601Utc(*project.accessExpiresAt)
                                : QStringLiteral("null"),
        archived.join(u',') };
    return parts.join(u':');
}

QList<ViewerSharedProjectGroup> viewerSharedProjectGroups(
    const QList<ViewerTeamSharedProject> &projects, const std::optional<QString> &focusedTeamId,
    ViewerProjectSort sort)
{
    QList<ViewerTeamSharedProject> shown;
    for (const ViewerTeamSharedProject &project : projects) {
        if (!focusedTeamId || project.teamId == *focusedTeamId) {
            shown.append(project);
        }
    }
    using Project = ViewerTeamSharedProject;
    // Sorting comes before grouping because it decides both orders at once: sorted projects A1,
    // B1, A2 give group A with A1 and A2, then group B with B1.
    shown = ViewerProjectSortPresentation::sorted<Project>(
        sort, shown, [](const Project &p) { return p.backup.projectUpdatedAt; },
        [](const Project &p) { return p.identity(); },
        [](const Project &p) { return p.project.projectName; });
    QList<ViewerSharedProjectGroup> groups;
    for (const ViewerTeamSharedProject &project : std::as_const(shown)) {
        auto group = std::find_if(groups.begin(), groups.end(),
            [&](const ViewerSharedProjectGroup &g) { return g.teamId == project.teamId; });
        if (group == groups.end()) {
            // The heading takes the team name of the first project in sorted order; names on later
            // projects of that team are not looked at.
            groups.append({ project.teamId, project.teamName, {} });
            // Appending may move the list's storage and invalidate the iterator, so it is taken
            // again from the new end.
            group = groups.end() - 1;
        }
        group->projects.append(project);
    }
    return groups;
}

qsizetype viewerPendingInvitationCount(
    const std::optional<ViewerTeamOverview> &overview, const Instant &now)
{
    if (!overview) {
        return 0;
    }
    return std::count_if(overview->invitations.begin(), overview->invitations.end(),
        [&](const ViewerTeamInvitation &invitation) { return invitation.isPending(now); });
}

QString viewerTeamManageLabel(qsizetype pendingInvitations)
{
    const QString label = QStringLiteral("Ekipa in dostopi");
    // An unknown overview counts as 0 pending, so it leads to the plain label too.
    if (pendingInvitations <= 0) {
        return label;
    }
    return label + QStringLiteral(" · ") + QString::number(pendingInvitations)
        + QStringLiteral(" povabil");
}

QString viewerTeamInvitationsLabel(qsizetype pendingInvitations)
{
    // Unlike the manage label, this one writes the number even when it is 0.
    return QStringLiteral("Povabila za tvojo ekipo: ") + QString::number(pendingInvitations)
        + QStringLiteral(" · Preglej");
}

QString viewerFocusedTeamName(const QString &teamId, const QList<ViewerTeamSharedProject> &projects,
    const std::optional<ViewerTeamOverview> &overview)
{
    for (const ViewerTeamSharedProject &project : projects) {
        if (project.teamId == teamId) {
            return project.teamName;
        }
    }
    if (overview) {
        for (const ViewerTeam &team : overview->teams) {
            if (team.id == teamId) {
                return team.name;
            }
        }
    }
    return QStringLiteral("Ekipa");
}

QString viewerSharedNewsText(const ViewerTeamProjectNotifications &notifications)
{
    QStringList parts;
    if (!notifications.newProjects.isEmpty()) {
        parts.append(
            QStringLiteral("Novi projekti: ") + QString::number(notifications.newProjects.size()));
    }
    if (!notifications.updatedProjects.isEmpty()) {
        parts.append(QStringLiteral("Nove različice: ")
            + QString::number(notifications.updatedProjects.size()));
    }
    // With one part there is no separator, and with neither the text is empty.
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> viewerSharedEmptyText(const ViewerSharedEmptyState &state)
{
    if (state.loading || state.failed || !state.overviewKnown || state.shown > 0) {
        return std::nullopt;
    }
    // Focus is tested before membership, so a focused team gets its own text whatever hasTeams
    // says.
    if (state.teamFocused) {
        return QStringLiteral("V tej ekipi trenutno nimaš dodeljenih projektov.");
    }
    if (state.hasTeams) {
        return QStringLiteral("Trenutno nimaš dodeljenih skupnih projektov.");
    }
    return QStringLiteral("Še nisi član ekipe. Sprejmi povabilo ali ustvari svojo ekipo.");
}

std::optional<QString> viewerSharedUnreadBadge(
    const ViewerTeamSharedProject &project, const ViewerTeamProjectNotifications &notifications)
{
    const QString key = project.project.projectKey();
    if (notifications.newProjects.contains(key)) {
        return QStringLiteral("Novo dodeljeno");
    }
    if (notifications.updatedProjects.contains(key)) {
        return QStringLiteral("Nova različica");
    }
    return std::nullopt;
}

QString viewerSharedDate(const Instant &instant)
{
    // The conversion comes before formatting, so the text depends on the machine's time zone:
    // 08:07 UTC reads 09:07 at UTC+1.
    return instant.toDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString viewerSharedCardTooltip(
    const ViewerTeamSharedProject &project, const std::optional<QString> &badge)
{
    QStringList lines{ project.project.projectName + QStringLiteral(" · Samo ogled"),
        QStringLiteral("Objavljena različica: ")
            + viewerSharedDate(project.backup.projectUpdatedAt) };
    if (badge) {
        lines.append(*badge);
    }
    return lines.join(u'\n');
}

QString viewerSharedAccessValidity(const ViewerTeamSharedProject &project)
{
    if (!project.accessExpiresAt) {
        return QStringLiteral("Do preklica s strani skrbnika");
    }
    return QStringLiteral("Do ") + viewerSharedDate(*project.accessExpiresAt);
}

} // namespace korvane
