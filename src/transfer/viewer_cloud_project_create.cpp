/*
 * Checks the identity of a new project and hands its finished package to the publishing object,
 * which does the upload and the commit. The account comes from the download object, and both
 * checks run before any work is started. An exception thrown along the way, a missing sign-in
 * included, comes back as a failed future, so callers handle failures in one place.
 */
#include "transfer/viewer_cloud_project_create.h"

#include "base/failure.h"
#include "base/text.h"
#include "cloud/cloud_future.h"
#include "transfer/viewer_cloud_revision_download.h"
#include "transfer/viewer_cloud_revision_publish.h"

#include <QRegularExpression>

namespace korvane {

namespace {

constexpr qsizetype kMaxCreatedProjectIdLength = 100;
constexpr qsizetype kMaxCreatedProjectNameLength = 80;

bool isPublishableProjectId(const QString &id)
{
    // The two dot names match the pattern, so they are refused by hand: the id becomes a segment
    // of the storage path, where they would mean a folder and its parent.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return id.size() <= kMaxCreatedProjectIdLength && id != QStringLiteral(".")
        && id != QStringLiteral("..") && form.match(id).hasMatch();
}

} // namespace

QFuture<ViewerCloudBackup> createViewerCloudProjectPackage(ViewerCloudRevisionDownload &downloads,
    ViewerCloudRevisionPublish &publish, qint64 byteLength, const QString &file,
    const QString &projectId, const QString &projectName, const Instant &projectUpdatedAt,
    const QString &sha256)
{
    try {
        const ViewerCloudAccount account = downloads.requireAccount();
        const QString name = trimmedText(projectName);
        if (!isPublishableProjectId(projectId) || name.isEmpty()
            || name.size() > kMaxCreatedProjectNameLength) {
            throw FormatException(QStringLiteral("Novi Cloud projekt nima veljavne identitete."));
        }
        return publish.publishVerifiedPackage(byteLength, std::nullopt,
            ViewerCloudRevisionPublish::projectCreateKind(), account, file, projectId, name,
            projectUpdatedAt, sha256);
    } catch (...) {
        return failedFuture<ViewerCloudBackup>(std::current_exception());
    }
}

} // namespace korvane
