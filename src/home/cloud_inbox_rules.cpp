/*
 * Judges the last inbox refresh against the library now listed, so that outdated sources drop out.
 * isCurrentInboxProject is the test, currentInboxSources applies it to each source, and
 * cloudInboxCaptures builds on that list. The grouping of cards reads the listing directly.
 */
#include "home/cloud_inbox_rules.h"

namespace korvane {

bool CloudInboxFacts::isCurrentInboxProject(const ViewerCloudProject &project) const
{
    if (!accountId || project.latestBackup.userId != *accountId) {
        return false;
    }
    for (const ViewerCloudProject &listed : library.projects) {
        if (listed.projectId == project.projectId) {
            // The first entry with this id decides: a different revision key answers false without
            // looking further.
            return listed.latestBackup.revisionKey == project.latestBackup.revisionKey;
        }
    }
    return false;
}

QList<ViewerCloudInboxSource> CloudInboxFacts::currentInboxSources() const
{
    QList<ViewerCloudInboxSource> current;
    for (const ViewerCloudInboxSource &source : inbox.sources) {
        if (isCurrentInboxProject(source.project)) {
            current.append(source);
        }
    }
    return current;
}

QList<ViewerCapture> CloudInboxFacts::cloudInboxCaptures() const
{
    QList<ViewerCapture> captures;
    for (const ViewerCapture &capture :
        ViewerCloudInboxSources::activeCapturesOf(currentInboxSources())) {
        const auto archived =
            library.archivedPhotoIdsByProject.constFind(capture.capture.projectId);
        // A project without an entry has no archived photos, so its captures are kept.
        if (archived == library.archivedPhotoIdsByProject.cend()
            || !archived->contains(capture.capture.id)) {
            captures.append(capture);
        }
    }
    return captures;
}

QSet<QString> CloudInboxFacts::groupedInboxProjectIds() const
{
    QSet<QString> ids;
    for (const ViewerCloudProject &project : library.projects) {
        if (inbox.knownInboxIds.contains(project.projectId)) {
            ids.insert(project.projectId);
        }
    }
    // One known inbox project with no failed source gives an empty set; with one failed source it
    // gives that id. Two give both, and failures without a known project give none.
    if (ids.size() > 1 || (!ids.isEmpty() && inbox.failedSourceCount > 0)) {
        return ids;
    }
    return {};
}

} // namespace korvane
