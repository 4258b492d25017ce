/*
 * Names a local copy of a cloud revision and writes it with a check of its content. The name is
 * built from the revision's place in the project's list, then cleaned for the file system. The
 * target path gets its extension on the calling thread, and the copying itself runs on the
 * background pool, with its result or exception handed over through the returned future.
 */
#include "cloud/screens/viewer_cloud_revision_copy.h"

#include "base/background_work.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/instant.h"
#include "base/verified_copy.h"

#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

const QString kPackageExtension = QStringLiteral(".korvane");
constexpr int kRevisionIdPrefix = 8;
constexpr int kIsoDateLength = 10;

} // namespace

// Relies on `backups` being ordered newest first: with 5 revisions, position 0 gives number 5 and
// position 4 gives 1.
std::optional<int> viewerCloudRevisionNumber(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    for (qsizetype position = 0; position < project.backups.size(); ++position) {
        if (project.backups.at(position).id == revision.id) {
            return int(project.backups.size() - position);
        }
    }
    return std::nullopt;
}

QString viewerCloudRevisionCopyName(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    QString name = project.projectName.trimmed();
    if (revision.id != project.latestBackup.id) {
        if (const std::optional<int> number = viewerCloudRevisionNumber(project, revision)) {
            name += QStringLiteral(" - Različica ") + QString::number(*number);
        } else {
            // Without a number, the UTC date (the first 10 characters, as in 2024-03-05) and the
            // start of the id identify the revision.
            name += QStringLiteral(" - ")
                + formatIso8601Utc(revision.createdAt).left(kIsoDateLength) + QStringLiteral(" - ")
                + revision.id.left(kRevisionIdPrefix);
        }
    }
    // Runs after the suffix is added, so the whole name is cleaned: "A/B: 1" becomes "A_B_ 1".
    static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    name.replace(unsafe, QStringLiteral("_"));
    // A blank project name would leave only the extension, and a leading dot makes a hidden file
    // on Unix systems; ".a" becomes "Projekt.a".
    if (name.isEmpty() || name.startsWith(u'.')) {
        name.prepend(QStringLiteral("Projekt"));
    }
    return name + kPackageExtension;
}

QString viewerCloudRevisionCopyPath(const QString &target)
{
    return target.endsWith(kPackageExtension, Qt::CaseInsensitive) ? target
                                                                   : target + kPackageExtension;
}

QFuture<QString> saveViewerCloudRevisionCopy(const QString &packageFile, const QString &target,
    const ViewerCloudBackup &revision, std::function<void(const QString &temporary)> written)
{
    // The worker gets its own copies of everything, because the caller's references may be gone by
    // the time it runs.
    const VerifiedCopyCheck check{ revision.byteLength, revision.sha256,
        QStringLiteral("Lokalna kopija ni prestala preverjanja SHA-256.") };
    // A promise's work, so that the future fails with exactly what the copy threw.
    return QtConcurrent::run(backgroundPool(),
        [packageFile, path = viewerCloudRevisionCopyPath(target), check,
            written = std::move(written)](QPromise<QString> &promise) {
            try {
                copyFileVerified(packageFile, path, check, written);
                promise.addResult(path);
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

} // namespace korvane
