/*
 * Words a revision for status texts: the project's latest is recognised by its id alone, another
 * one goes by its number in the project, and one without a number by its creation date.
 */
#include "home/cloud_revision_texts.h"

#include "cloud/screens/viewer_cloud_revision_copy.h"
#include "cloud/screens/viewer_cloud_texts.h"

namespace korvane {

QString cloudRevisionTitle(const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    if (revision.id == project.latestBackup.id) {
        return QStringLiteral("projekt ") + project.projectName;
    }
    const std::optional<int> number = viewerCloudRevisionNumber(project, revision);
    if (!number) {
        return QStringLiteral("različico z dne ") + formatCloudRevisionDate(revision.createdAt)
            + QStringLiteral(" projekta ") + project.projectName;
    }
    return QStringLiteral("različico ") + QString::number(*number) + QStringLiteral(" projekta ")
        + project.projectName;
}

} // namespace korvane
