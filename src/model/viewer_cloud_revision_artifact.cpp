#include "model/viewer_cloud_revision_artifact.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

QFuture<void> ViewerCloudRevisionArtifact::dispose() const
{
    // Only ever the writer's own folder: an empty or foreign path deletes nothing.
    const QFileInfo info(file);
    const QString folder = file.isEmpty() ? QString() : info.absolutePath();
    const QString name = QFileInfo(folder).fileName();
    const bool owned = name.startsWith(QStringLiteral("korvane-viewer-edited-revision-"))
        || name.startsWith(QStringLiteral("korvane-viewer-cloud-revision-"));
    return QtConcurrent::run([folder, owned] {
        if (owned && QDir(folder).exists()) {
            QDir(folder).removeRecursively();
        }
    });
}

} // namespace korvane
