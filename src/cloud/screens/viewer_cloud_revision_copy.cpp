#include "cloud/screens/viewer_cloud_revision_copy.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/instant.h"
#include "base/sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane {

namespace {

const QString kPackageExtension = QStringLiteral(".korvane");
constexpr int kRevisionIdPrefix = 8;
constexpr int kIsoDateLength = 10;

void copyRevisionPackage(const QString &packageFile, const QString &target)
{
    // The copy is made beside the target and takes its name only when whole.
    const QString partial = target + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(packageFile, partial)) {
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Could not write the local copy: %1").arg(target));
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Could not write the local copy: %1").arg(target));
    }
}

} // namespace

QString viewerCloudRevisionCopyName(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    QString name = project.projectName.trimmed();
    if (revision.id != project.latestBackup.id) {
        name += QStringLiteral(" - ") + formatIso8601Utc(revision.createdAt).left(kIsoDateLength)
            + QStringLiteral(" - ") + revision.id.left(kRevisionIdPrefix);
    }
    static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(u'.')) {
        name.prepend(QStringLiteral("Projekt"));
    }
    return name + kPackageExtension;
}

QFuture<QString> saveViewerCloudRevisionCopy(
    const QString &packageFile, const QString &target, const ViewerCloudBackup &revision)
{
    QString path = target;
    if (!path.endsWith(kPackageExtension, Qt::CaseInsensitive)) {
        path += kPackageExtension;
    }
    return runInBackground(
        [packageFile, path, length = revision.byteLength, sha256 = revision.sha256] {
            copyRevisionPackage(packageFile, path);
            if (QFileInfo(path).size() != length || sha256HexOfFile(path) != sha256) {
                QFile::remove(path);
                throw FormatException(
                    QStringLiteral("Lokalna kopija ni prestala preverjanja SHA-256."));
            }
            return path;
        });
}

} // namespace korvane
