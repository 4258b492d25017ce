/*
 * Puts a package file into a fresh private temporary folder, takes such a folder away again, and
 * supplies the capability list for new projects. The name prefix ties creation to removal.
 */
#include "transfer/viewer_cloud_package_building.h"

#include "base/files.h"
#include "model/package_format.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

QStringList viewerNewProjectCapabilities()
{
    QStringList capabilities = package::writtenCapabilities();
    capabilities.removeAll(QStringLiteral("floorPlanContext"));
    return capabilities;
}

QString writeViewerPackageInNewFolder(const QString &prefix, const QString &fileName,
    const std::function<void(const QString &file)> &write)
{
    const QString folder = createPrivateTempDir(prefix);
    const QString file = joinPath(folder, fileName);
    try {
        write(file);
        return file;
    } catch (...) {
        // The folder is worked out from the path alone, so this also cleans up after a write that
        // failed before the file existed.
        removeViewerPackageFolder(file, prefix);
        throw;
    }
}

void removeViewerPackageFolder(const QString &file, const QString &prefix)
{
    if (file.isEmpty()) {
        return;
    }
    // Only ever a builder's own folder: a foreign path deletes nothing.
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).fileName().startsWith(prefix) && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

} // namespace korvane
