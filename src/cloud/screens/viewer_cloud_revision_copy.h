#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QFuture>
#include <QString>

namespace korvane {

// The file name offered for a copy of `revision` of `project`: the project's name, for a
// revision other than the latest its date and the start of its id, made safe as a file name,
// with the package extension.
QString viewerCloudRevisionCopyName(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision);

// Copies the verified package file of `revision` to `target` (".korvane" added when missing,
// a file there replaced) on a worker and reads the copy back: it counts only when its length
// and SHA-256 are the revision's, else it is deleted and the copy fails with "Lokalna kopija ni
// prestala preverjanja SHA-256.". Gives the path written.
QFuture<QString> saveViewerCloudRevisionCopy(
    const QString &packageFile, const QString &target, const ViewerCloudBackup &revision);

} // namespace korvane
