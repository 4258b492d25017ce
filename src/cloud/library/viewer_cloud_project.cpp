/*
 * Builds the list of projects from loose revisions and makes changed copies of a project. Grouping
 * collects the revisions by project id, sorts each group, lets a head decide which revision is
 * current, attaches the chosen card image and finally sorts the projects. The copying methods
 * leave their object untouched, so a caller must use the result.
 */
#include "cloud/library/viewer_cloud_project.h"

#include "base/failure.h"
#include "base/text.h"

#include <algorithm>

namespace korvane {

bool ViewerCloudProject::isInboxProjectName(const QString &name)
{
    return trimmedText(name).toLower() == u"neurejeno";
}

ViewerCloudProject ViewerCloudProject::withProjectName(const QString &name) const
{
    ViewerCloudProject copy = *this;
    // Only the project's own name changes; its revisions keep theirs. The inbox test reads this
    // name, so a rename can change its answer.
    copy.projectName = name;
    return copy;
}

ViewerCloudProject ViewerCloudProject::withCardImageSelection(
    const ViewerCloudProjectCardImageSelection &selection) const
{
    // The project has no owner field of its own, so the owner is taken from its current revision.
    if (selection.userId != latestBackup.userId || selection.projectId != projectId) {
        throw FormatException(
            QStringLiteral("Cloud project card image selection does not belong to the project."));
    }
    ViewerCloudProject copy = *this;
    copy.cardImageSelection = selection;
    return copy;
}

ViewerCloudProject ViewerCloudProject::withCardImage(
    const std::optional<ViewerCloudProjectCardImageSelection> &selection) const
{
    if (!selection) {
        ViewerCloudProject copy = *this;
        copy.cardImageSelection.reset();
        return copy;
    }
    return withCardImageSelection(*selection);
}

QList<ViewerCloudProject> ViewerCloudProject::fromBackups(const QList<ViewerCloudBackup> &backups,
    const QHash<QString, ViewerCloudProjectHead> &headsByProject,
    const QHash<QString, ViewerCloudProjectCardImageSelection> &cardImageSelectionsByProject)
{
    // QHash has no dependable order, so the ids are also kept as first seen. The stable sort at
    // the end falls back on that order for equal times.
    QList<QString> order;
    QHash<QString, QList<ViewerCloudBackup>> groups;
    for (const ViewerCloudBackup &backup : backups) {
        if (!groups.contains(backup.projectId)) {
            order.append(backup.projectId);
        }
        groups[backup.projectId].append(backup);
    }
    QList<ViewerCloudProject> projects;
    for (const QString &projectId : order) {
        QList<ViewerCloudBackup> group = groups.value(projectId);
        std::stable_sort(group.begin(), group.end(), [](const auto &a, const auto &b) {
            return a.createdAt.microsecondsSinceEpoch > b.createdAt.microsecondsSinceEpoch;
        });
        // A group is never empty, because its id entered the order together with a revision.
        // Without a head the newest revision is current.
        const ViewerCloudBackup *latest = &group.front();
        const auto head = headsByProject.constFind(projectId);
        // A head outranks time. With revisions created at 30 and 20 and a head naming the one at
        // 20, that one becomes current while the list still reads 30, 20. Both the id and the
        // revision key must match.
        if (head != headsByProject.cend()) {
            const auto found = std::find_if(group.cbegin(), group.cend(), [&](const auto &b) {
                return b.id == head->backupId && b.revisionKey == head->revisionKey;
            });
            if (found == group.cend()) {
                throw FormatException(
                    QStringLiteral("Cloud project head references a missing revision."));
            }
            latest = &*found;
        }
        ViewerCloudProject project{ projectId, latest->projectName, *latest, group, {} };
        const auto selection = cardImageSelectionsByProject.constFind(projectId);
        if (selection != cardImageSelectionsByProject.cend()) {
            project.cardImageSelection = *selection;
        }
        projects.append(std::move(project));
    }
    std::stable_sort(projects.begin(), projects.end(), [](const auto &a, const auto &b) {
        const bool aInbox = isInboxProjectName(a.projectName);
        const bool bInbox = isInboxProjectName(b.projectName);
        // The inbox goes first whatever its age: one from 10 precedes a project from 90. Two
        // projects with the inbox name are ordered by time.
        if (aInbox != bInbox) {
            return aInbox;
        }
        return a.latestBackup.createdAt.microsecondsSinceEpoch
            > b.latestBackup.createdAt.microsecondsSinceEpoch;
    });
    return projects;
}

} // namespace korvane
