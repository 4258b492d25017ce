/*
 * Answers a photo move's questions about one library listing without changing it or keeping state,
 * so each answer is only as current as the listing passed in.
 */
#include "transfer/moves/capture_move_listing.h"

#include <algorithm>

namespace korvane {

bool isFreshCloudListing(const ViewerCloudLibrary &library)
{
    return !library.fromCache && !library.loadIssue;
}

// The pointer leads into `library.projects`; it must not be used once that list is changed or
// destroyed. Archived projects are not searched.
const ViewerCloudProject *listedCloudProject(
    const ViewerCloudLibrary &library, const QString &projectId)
{
    const auto found = std::find_if(library.projects.cbegin(), library.projects.cend(),
        [&](const ViewerCloudProject &project) { return project.projectId == projectId; });
    return found == library.projects.cend() ? nullptr : &*found;
}

// False when the project has left the active list, changed owner or gained another head revision
// since it was pinned.
bool isStillListedAs(
    const ViewerCloudLibrary &library, const ViewerCloudProject &pinned, const QString &ownerId)
{
    const ViewerCloudProject *listed = listedCloudProject(library, pinned.projectId);
    return listed && listed->latestBackup.userId == ownerId
        && listed->latestBackup.revisionKey == pinned.latestBackup.revisionKey;
}

QList<ViewerCloudProject> captureMoveCandidates(
    const ViewerCloudLibrary &library, const QString &sourceProjectId, const QString &ownerId)
{
    QList<ViewerCloudProject> candidates;
    for (const ViewerCloudProject &project : library.projects) {
        if (project.projectId != sourceProjectId && project.latestBackup.userId == ownerId
            && !ViewerCloudProject::isInboxProjectName(project.projectName)) {
            candidates.append(project);
        }
    }
    // Stable, so names equal in lower case, such as "Attic" and "attic", keep their listing order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const ViewerCloudProject &a, const ViewerCloudProject &b) {
            // Not a locale's order: "z" (U+007A) comes before "č" (U+010D).
            return a.projectName.toLower() < b.projectName.toLower(); // UTF-16 code units
        });
    return candidates;
}

QHash<QString, QString> listedHeadRevisionKeys(const ViewerCloudLibrary &library)
{
    QHash<QString, QString> heads;
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            // Insert replaces an earlier entry, so for an id in both lists the archived key wins.
            heads.insert(project.projectId, project.latestBackup.revisionKey);
        }
    }
    return heads;
}

QSet<QString> unavailableCloudProjectIds(const ViewerCloudLibrary &library)
{
    QSet<QString> ids;
    for (const ViewerCloudUnavailableProject &project : library.unavailableProjects) {
        ids.insert(project.projectId);
    }
    return ids;
}

} // namespace korvane
