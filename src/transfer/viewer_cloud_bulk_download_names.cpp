#include "transfer/viewer_cloud_bulk_download_names.h"

#include "base/files.h"
#include "base/sha256.h"
#include "base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

constexpr qsizetype kMaxBulkStemLength = 100;
constexpr int kMaxBulkCandidates = 9999;

bool isForbiddenFileNameUnit(QChar unit)
{
    return unit.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(unit);
}

// Windows opens a device for such a name whatever extension follows its first dot.
bool isWindowsDeviceStem(const QString &stem)
{
    QString device = stem.section(u'.', 0, 0).toLower();
    while (device.endsWith(u' ')) {
        device.chop(1);
    }
    static const QStringList plain{ QStringLiteral("con"), QStringLiteral("prn"),
        QStringLiteral("aux"), QStringLiteral("nul") };
    if (plain.contains(device)) {
        return true;
    }
    return device.size() == 4 && (device.startsWith(u"com") || device.startsWith(u"lpt"))
        && device.at(3) >= u'1' && device.at(3) <= u'9';
}

} // namespace

QString viewerCloudSafeFileStem(const QString &projectName)
{
    QString stem = projectName;
    for (QChar &unit : stem) {
        if (isForbiddenFileNameUnit(unit)) {
            unit = u'_';
        }
    }
    stem = trimmedText(stem);
    while (stem.endsWith(u'.') || stem.endsWith(u' ')) {
        stem.chop(1);
    }
    if (stem.size() > kMaxBulkStemLength) {
        stem = trimmedText(cutText(stem, kMaxBulkStemLength));
    }
    if (stem.isEmpty()) {
        stem = QStringLiteral("Korvane-projekt");
    }
    if (isWindowsDeviceStem(stem)) {
        stem.prepend(u'_');
    }
    return stem;
}

bool viewerCloudFileMatches(const QString &file, const ViewerCloudBackup &revision)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() != revision.byteLength) {
        return false;
    }
    const QString digest = sha256HexOfFile(file);
    return !digest.isEmpty() && digest == revision.sha256.toLower();
}

ViewerCloudBulkDestination viewerCloudBulkDestinationFor(
    const ViewerCloudBackup &revision, const QString &folder, const QString &projectName)
{
    const QString stem = viewerCloudSafeFileStem(projectName);
    const QDir directory(folder);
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
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserved.close();
            return choice;
        }
        if (!QFileInfo::exists(choice.file)) {
            throw FileException(FileFailure::createFailed, reserved.errorString());
        }
        // Another writer took the name between the choice and the creation: choose again.
    }
}

} // namespace korvane
