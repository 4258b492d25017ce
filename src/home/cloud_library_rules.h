#pragma once

#include "home/cloud_library_section_inputs.h"

#include <QString>

#include <exception>

namespace korvane {

// The cloud section's decisions as plain functions of its inputs, so that they are tested as
// tables without widgets.

// Trimmed, lower-cased, and č, š, ž folded to c, s, z; nothing else is folded.
QString normalizeSearchText(const QString &text);
// Whether `name` holds the normalised query; every name matches the empty query.
bool matchesName(const QString &normalizedQuery, const QString &name);
// The inbox card stays while "neurejeno" holds the normalised query.
bool inboxCardMatches(const QString &normalizedQuery);

// The order of a project list: the inbox project first, then `sort` by the latest revision's
// update time or by name, ties by name ascending, then by project id.
QList<ViewerCloudProject> orderedCloudProjects(
    ViewerProjectSort sort, const QList<ViewerCloudProject> &projects);

// The grid: three columns from 980 pixels of width, two from 640, else one; 16 between cards.
inline constexpr qreal kCloudGridGap = 16;
int cloudGridColumns(qreal width);
qreal cloudCardWidth(qreal width);
// The archive: two columns from 700 pixels of width, else one.
int cloudArchiveColumns(qreal width);

// The blocks of the expanded section's body, each shown by its own condition, and what the
// search leaves of the lists.
struct CloudSectionBody
{
    QList<ViewerCloudProject> shownProjects; // matching, ordered
    bool inboxCardShown = false;
    QList<ViewerCloudProject> shownArchivedProjects; // matching, ordered
    QList<ViewerCloudUnavailableProject> shownUnavailableProjects; // matching

    bool staleNotice = false;
    bool unavailableNotice = false;
    bool loadingLine = false;
    bool loadIssueCard = false;
    bool errorCard = false;
    bool emptyState = false;
    bool noMatch = false;
    bool grid = false;
    bool archivePresent = false; // the owner has archived projects
    bool archiveVisible = false; // and one of them matches
};
CloudSectionBody cloudSectionBody(const CloudLibrarySectionInputs &inputs, const QString &query);

// Whether "Nov projekt" may start now.
bool canStartCloudCreate(const CloudLibrarySectionInputs &inputs);
bool canRefreshCloud(const CloudLibrarySectionInputs &inputs);

// The home screen's texts of a failed cloud load: one message per load issue, and the failure
// card's button ("Ponovna prijava" signs in again, "Poskusi znova" refreshes).
struct CloudLoadIssueText
{
    QString message;
    QString button;
    bool signsIn = false;
};
CloudLoadIssueText cloudLoadIssueText(ViewerCloudLoadIssue issue);
// The text of any failed cloud load: the message of its load issue.
QString cloudLibraryError(const std::exception_ptr &failure);
// "Projekt X čaka …" or "N projektov (X, Y) čaka …" of the unavailable projects.
QString homeUnavailableProjectsText(const QList<ViewerCloudUnavailableProject> &projects);

} // namespace korvane
