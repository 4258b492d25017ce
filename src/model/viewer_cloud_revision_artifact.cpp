/*
 * Deletes a revision's temporary folder, either on the calling thread or in a background task that
 * holds its own copy of the artifact.
 */
#include "model/viewer_cloud_revision_artifact.h"

#include "base/async.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

QFuture<void> ViewerCloudRevisionArtifact::dispose() const
{
    return runInBackground([artifact = *this] { artifact.disposeNow(); });
}

void ViewerCloudRevisionArtifact::disposeNow() const
{
    // Only ever the writer's own folder: an empty or foreign path deletes nothing.
    const QFileInfo info(file);
    const QString folder = file.isEmpty() ? QString() : info.absolutePath();
    const QString name = QFileInfo(folder).fileName();
    // For ".../korvane-viewer-cloud-revision-ab12/x.korvane" the last folder name matches and the
    // folder goes; ".../Documents/x.korvane" stays.
    const bool owned = name.startsWith(QStringLiteral("korvane-viewer-edited-revision-"))
        || name.startsWith(QStringLiteral("korvane-viewer-cloud-revision-"));
    if (owned && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

} // namespace korvane
