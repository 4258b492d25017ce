/*
 * Turns the cloud section's inputs and the search text into display decisions, without touching a
 * widget. The search text is normalised once, each list is filtered by name, and the flags for the
 * body's blocks are derived from both the full and the filtered lists. Small companions choose
 * column counts and card widths, say whether create and refresh may run, and word load failures.
 * Nothing here keeps state, so the same inputs give the same answer on each keystroke.
 */
#include "home/cloud_library_rules.h"

#include "cloud/screens/viewer_cloud_texts.h"

namespace korvane {

namespace {

constexpr qreal kThreeColumnWidth = 980;
constexpr qreal kTwoColumnWidth = 640;
constexpr qreal kArchiveTwoColumnWidth = 700;

} // namespace

// Lower-casing comes before folding, so the capitals need no replacements of their own: "  Čebela
// " becomes "čebela" and then "cebela". Blanks inside the text stay and count in a match.
QString normalizeSearchText(const QString &text)
{
    QString folded = text.trimmed().toLower();
    folded.replace(u'č', u'c');
    folded.replace(u'š', u's');
    folded.replace(u'ž', u'z');
    return folded;
}

// The query must already be normalised, because only the name is normalised here; a raw "Č" would
// match nothing.
bool matchesName(const QString &normalizedQuery, const QString &name)
{
    return normalizedQuery.isEmpty() || normalizeSearchText(name).contains(normalizedQuery);
}

// An empty query is contained in any string, so the card stays without a search. "reje" keeps it
// and "hisa" hides it.
bool inboxCardMatches(const QString &normalizedQuery)
{
    return QStringLiteral("neurejeno").contains(normalizedQuery);
}

QList<ViewerCloudProject> orderedCloudProjects(
    ViewerProjectSort sort, const QList<ViewerCloudProject> &projects)
{
    return ViewerProjectSortPresentation::sorted<ViewerCloudProject>(
        sort, projects,
        [](const ViewerCloudProject &project) { return project.latestBackup.projectUpdatedAt; },
        [](const ViewerCloudProject &project) { return project.projectId; },
        [](const ViewerCloudProject &project) { return project.projectName; });
}

int cloudGridColumns(qreal width)
{
    if (width >= kThreeColumnWidth) {
        return 3;
    }
    return width >= kTwoColumnWidth ? 2 : 1;
}

// The gaps are taken off before dividing, and there is one fewer gap than columns. A width of 980
// gives (980 - 32) / 3 = 316, a width of 640 gives (640 - 16) / 2 = 312, and one column takes the
// full width.
qreal cloudCardWidth(qreal width)
{
    const int columns = cloudGridColumns(width);
    return (width - kCloudGridGap * (columns - 1)) / columns;
}

int cloudArchiveColumns(qreal width)
{
    return width >= kArchiveTwoColumnWidth ? 2 : 1;
}

CloudSectionBody cloudSectionBody(const CloudLibrarySectionInputs &inputs, const QString &query)
{
    CloudSectionBody body;
    const QString normalized = normalizeSearchText(query);
    QList<ViewerCloudProject> matching;
    for (const ViewerCloudProject &project : inputs.projects) {
        if (matchesName(normalized, project.projectName)) {
            matching.append(project);
        }
    }
    body.shownProjects = orderedCloudProjects(inputs.sort, matching);
    body.inboxCardShown = inputs.inboxCard && inboxCardMatches(normalized);
    QList<ViewerCloudProject> archived;
    for (const ViewerCloudProject &project : inputs.archivedProjects) {
        if (matchesName(normalized, project.projectName)) {
            archived.append(project);
        }
    }
    body.shownArchivedProjects = orderedCloudProjects(inputs.sort, archived);
    for (const ViewerCloudUnavailableProject &project : inputs.unavailableProjects) {
        if (matchesName(normalized, project.projectName)) {
            body.shownUnavailableProjects.append(project);
        }
    }

    // Taken from the unfiltered lists, while anyShown looks at what the search left. The pair
    // tells an account with nothing in it from a search that hides everything.
    const bool anyListed = !inputs.projects.isEmpty() || inputs.inboxCard.has_value()
        || !inputs.archivedProjects.isEmpty() || !inputs.unavailableProjects.isEmpty();
    const bool anyShown = !body.shownProjects.isEmpty() || body.inboxCardShown
        || !body.shownArchivedProjects.isEmpty() || !body.shownUnavailableProjects.isEmpty();
    // Unavailable projects alone do not raise the stale notice, and the search has no influence on
    // it.
    body.staleNotice = inputs.fromCache
        && (!inputs.projects.isEmpty() || inputs.inboxCard || !inputs.archivedProjects.isEmpty());
    body.unavailableNotice = !body.shownUnavailableProjects.isEmpty();
    body.loadingLine = inputs.loading;
    // A running load hides the previous load issue, whereas the action error below stays up during
    // loading.
    body.loadIssueCard = !inputs.loading && inputs.loadIssue.has_value();
    body.errorCard = inputs.errorText.has_value();
    // Emptiness is claimed only after a fresh, successful load with no error; cached or failed
    // data cannot prove that the account is empty.
    body.emptyState = !inputs.loading && !inputs.errorText && inputs.loaded && !inputs.loadIssue
        && !inputs.fromCache && !anyListed;
    // With three projects and the query "xyz", anyListed is true and anyShown false, so this is
    // set. A query of blanks normalises to empty and never sets it.
    body.noMatch = !inputs.loading && !normalized.isEmpty() && anyListed && !anyShown;
    body.grid = !body.shownProjects.isEmpty() || body.inboxCardShown;
    body.archivePresent = !inputs.archivedProjects.isEmpty();
    body.archiveVisible = !body.shownArchivedProjects.isEmpty();
    return body;
}

bool canStartCloudCreate(const CloudLibrarySectionInputs &inputs)
{
    // Stricter than refreshing: creating also waits for fresh data and for any project being
    // opened or acted on.
    return !inputs.fromCache && !inputs.loading && !inputs.bulkRunning && !inputs.openingId
        && !inputs.actingId;
}

bool canRefreshCloud(const CloudLibrarySectionInputs &inputs)
{
    return !inputs.loading && !inputs.bulkRunning;
}

CloudLoadIssueText cloudLoadIssueText(ViewerCloudLoadIssue issue)
{
    const QString retry = QStringLiteral("Poskusi znova");
    switch (issue) {
    case ViewerCloudLoadIssue::signInRequired:
        return { QStringLiteral("Prijava ni več veljavna. Za osvežitev projektov se znova prijavi "
                                "v Korvane Cloud."),
            QStringLiteral("Ponovna prijava"), true };
    case ViewerCloudLoadIssue::accountBlocked:
    case ViewerCloudLoadIssue::unavailable:
    case ViewerCloudLoadIssue::integrity:
        // The cloud dialog says the same of these three.
        return { viewerCloudLoadIssueMessage(issue), retry, false };
    case ViewerCloudLoadIssue::unexpected:
        // Leaves the switch for the general text below, which therefore also serves a value
        // outside the listed cases.
        break;
    }
    return { QStringLiteral("Osvežitev projektov ni uspela. Poskusi znova; če se težava ponovi, "
                            "preveri posodobitve Vovirovu."),
        retry, false };
}

QString cloudLibraryError(const std::exception_ptr &failure)
{
    return cloudLoadIssueText(classifyViewerCloudLoadIssue(failure)).message;
}

QString homeUnavailableProjectsText(const QList<ViewerCloudUnavailableProject> &projects)
{
    if (projects.isEmpty()) {
        return {};
    }
    return unavailableCloudProjectsHead(projects)
        + QStringLiteral(" na varno Cloud uskladitev. Ostali preverjeni projekti ostajajo na "
                         "voljo.");
}

} // namespace korvane
