/*
 * Makes a new dated folder for one export run by trying numbered names until mkdir() succeeds. The
 * stamp counts whole seconds, so a second run of the same project within one second meets a taken
 * name and gets "-2".
 */
#include "workspace/export/export_output_folder.h"

#include "base/files.h"
#include "workspace/export/viewer_export_file_names.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

namespace {

constexpr int kMaxCandidates = 1000;

FileException folderFailure()
{
    return FileException(
        FileFailure::createFailed, QStringLiteral("Mape za izvoz ni bilo mogoče ustvariti."));
}

} // namespace

QString exportTimestamp(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString createUniqueExportFolder(
    const QString &parent, const QString &projectStem, const QDateTime &localTime)
{
    // mkpath() also succeeds when the folder already exists, so this throws only when it cannot be
    // made.
    if (!QDir().mkpath(parent)) {
        throw folderFailure();
    }
    const QString base =
        ViewerExportFileNames::sanitizeStem(projectStem, ViewerExportFileNames::kPartBudget)
        + QStringLiteral(" - Izvoz - ") + exportTimestamp(localTime);
    const QDir parentDir(parent);
    for (int number = 1; number <= kMaxCandidates; ++number) {
        const QString name = number == 1 ? base : base + QStringLiteral("-%1").arg(number);
        // mkdir fails on any existing entry, which is what makes the folder ours alone.
        if (parentDir.mkdir(name)) {
            return joinPath(parent, name);
        }
        const QFileInfo entry(parentDir.filePath(name));
        // exists() follows links and reports a dangling one as missing although its name is taken;
        // isSymLink() lets that case move on to the next number.
        if (!entry.exists() && !entry.isSymLink()) {
            throw folderFailure(); // not a name taken: the parent refuses new folders
        }
    }
    throw folderFailure();
}

} // namespace korvane
