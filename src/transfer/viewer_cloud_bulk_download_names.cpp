/*
 * Picks the file a cloud project's package is downloaded to, reusing a file that already holds the
 * revision and never choosing one with other content. viewerCloudBulkDestinationFor walks numbered
 * names and only looks; viewerCloudReserveBulkDestination calls it and claims a new name by
 * creating the file.
 */
#include "transfer/viewer_cloud_bulk_download_names.h"

#include "base/file_name_stem.h"
#include "base/files.h"
#include "base/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

constexpr int kMaxBulkStemLength = 100;
constexpr int kMaxBulkCandidates = 9999;

} // namespace

QString viewerCloudSafeFileStem(const QString &projectName)
{
    // Underscores, not blanks, for what the rule replaces: the names earlier downloads gave
    // stay the names a download finds again in the same folder.
    const QString stem = safeFileNameStem(projectName, kMaxBulkStemLength, u'_');
    return stem.isEmpty() ? QStringLiteral("Korvane-projekt") : stem;
}

bool viewerCloudFileMatches(const QString &file, const ViewerCloudBackup &revision)
{
    const QFileInfo info(file);
    // The cheap length test comes first, so only a file of the right size is hashed.
    if (!info.isFile() || info.size() != revision.byteLength) {
        return false;
    }
    // An empty digest is no match; the recorded hash is lowered so that its letter case does not
    // matter.
    const QString digest = sha256HexOfFile(file);
    return !digest.isEmpty() && digest == revision.sha256.toLower();
}

ViewerCloudBulkDestination viewerCloudBulkDestinationFor(
    const ViewerCloudBackup &revision, const QString &folder, const QString &projectName)
{
    const QString stem = viewerCloudSafeFileStem(projectName);
    const QDir directory(folder);
    // The first name has no number and the second ends in -2. If Plan.korvane holds other bytes
    // and Plan-2.korvane the revision, the result is Plan-2.korvane, already present.
    for (int number = 1; number <= kMaxBulkCandidates; ++number) {
        const QString name = number == 1
            ? stem + QStringLiteral(".korvane")
            : stem + u'-' + QString::number(number) + QStringLiteral(".korvane");
        const QString candidate = directory.filePath(name);
        if (!QFileInfo::exists(candidate)) {
            return { candidate, false };
        }
        if (viewerCloudFileMatches(candidate, revision)) {
            return { candidate, true };
        }
    }
    throw FileException(FileFailure::createFailed,
        QStringLiteral("V izbrani mapi ni mogoče določiti varnega imena datoteke."));
}

ViewerCloudBulkDestination viewerCloudReserveBulkDestination(
    const ViewerCloudBackup &revision, const QString &folder, const QString &projectName)
{
    for (;;) {
        const ViewerCloudBulkDestination choice =
            viewerCloudBulkDestinationFor(revision, folder, projectName);
        if (choice.alreadyPresent) {
            return choice;
        }
        QFile reserved(choice.file);
        // NewOnly fails when the file exists, so of two writers only one gets the name. The empty
        // file stays as the claim; its length 0 differs from that of a non-empty revision, so
        // another download passes on to the next number.
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserved.close();
            return choice;
        }
        // The name is still free, so the folder itself refused the file; trying again could loop
        // forever.
        if (!QFileInfo::exists(choice.file)) {
            throw FileException(FileFailure::createFailed, reserved.errorString());
        }
        // Another writer took the name between the choice and the creation: choose again.
    }
}

} // namespace korvane
