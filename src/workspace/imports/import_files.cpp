/*
 * Reads the files an import starts from and keeps the temporary PNG of a floor plan. The photo
 * size is read in the background and its failures travel in the future's outcome; the floor-plan
 * functions work on the calling thread and report read or write failures by throwing.
 */
#include "workspace/imports/import_files.h"

#include "base/async.h"
#include "base/files.h"
#include "floorplans/import/floor_plan_import_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace korvane {

QFuture<BackgroundOutcome<QSize>> readImportPhotoSize(const QString &path)
{
    return runInBackground([path] {
        return BackgroundOutcome<QSize>::capture([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw FileException(FileFailure::readFailed, file.errorString());
            }
            // The header alone: no pixels are decoded.
            QImageReader reader(&file);
            const QSize size = reader.size();
            if (!size.isValid() || size.isEmpty()) {
                throw FormatException(QStringLiteral("The source photograph cannot be read."));
            }
            return size;
        });
    });
}

QByteArray readFloorPlanFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    // With a limit of 100, a file of 5000 bytes would give 101, enough to see that it is too
    // large.
    QByteArray bytes = file.read(FloorPlanImportService::maximumFileBytes + 1);
    if (file.error() != QFile::NoError) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    return bytes;
}

QString writeFloorPlanPng(const QByteArray &png)
{
    const QString folder = createPrivateTempDir(QStringLiteral("korvane-viewer-floor-plan-"));
    const QString path = QDir(folder).filePath(QStringLiteral("floor-plan.png"));
    QFile file(path);
    // NewOnly refuses an existing file, and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(png) != png.size()
        || !file.flush()) {
        // Copied first, because closing can clear the error. The file is closed before the
        // removal, since Windows may not delete an open file.
        const QString reason = file.errorString();
        file.close();
        QDir(folder).removeRecursively();
        throw FileException(FileFailure::writeFailed, reason);
    }
    return path;
}

void removeFloorPlanFolder(const QString &pngPath)
{
    // An empty path could otherwise resolve to the current folder and remove that.
    if (!pngPath.isEmpty()) {
        QDir(QFileInfo(pngPath).absolutePath()).removeRecursively();
    }
}

} // namespace korvane
