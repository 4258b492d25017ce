#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_backup.h"

#include <QFuture>
#include <QString>

namespace korvane {

class ViewerCloudRevisionDownload;
class ViewerCloudRevisionPublish;

// Publishes a new project's first package as its first revision: no expected head, mutation
// kind "viewer_project_create". Needs a signed-in account; the project id (at most 100
// characters of [A-Za-z0-9._-], not "." or "..") and the trimmed name (1 to 80 characters)
// are checked before anything is sent, else FormatException "Novi Cloud projekt nima
// veljavne identitete.". A project that already exists fails with
// ViewerCloudHeadConflictException.
QFuture<ViewerCloudBackup> createViewerCloudProjectPackage(ViewerCloudRevisionDownload &downloads,
    ViewerCloudRevisionPublish &publish, qint64 byteLength, const QString &file,
    const QString &projectId, const QString &projectName, const Instant &projectUpdatedAt,
    const QString &sha256);

} // namespace korvane
