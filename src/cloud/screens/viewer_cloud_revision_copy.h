#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The number of a listed revision among the project's revisions, counted from the oldest (1)
// to the newest (the count); none for a revision the project does not list. Matched by id.
std::optional<int> viewerCloudRevisionNumber(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision);

// The file name offered for a copy of `revision` of `project`: the project's name; for a listed
// older revision " - Različica " and its number, for one not listed its ISO date and the first
// eight characters of its id; made safe as a file name, with the package extension.
QString viewerCloudRevisionCopyName(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision);

// `target` with ".korvane" appended unless it ends so already (in any letter case).
QString viewerCloudRevisionCopyPath(const QString &target);

// Copies the verified package file of `revision` to the copy path of `target` on a worker
// (copyFileVerified): the copy replaces a file there only once its length and SHA-256 are the
// revision's; else that file stays as it was and the copy fails with "Lokalna kopija ni prestala
// preverjanja SHA-256.". Gives the path written. `written` sees the unchecked copy (tests).
QFuture<QString> saveViewerCloudRevisionCopy(const QString &packageFile, const QString &target,
    const ViewerCloudBackup &revision, std::function<void(const QString &temporary)> written = {});

} // namespace korvane
