#include "shell/update/viewer_update_folder.h"

#include "base/files.h"

#include <QDir>

namespace korvane {

using namespace Qt::StringLiterals;

QString viewerUpdateFolderPath()
{
    return QDir::toNativeSeparators(
        joinPath(QDir::tempPath(), u"Ostrel"_s, u"KorvaneViewerUpdates"_s));
}

void prepareViewerUpdateFolder(const QString &folder)
{
    // The temporary folder lies in the user's own profile here, which other users cannot open.
    if (!QDir().mkpath(folder)) {
        throw FileException(
            FileFailure::createFailed, u"The update folder %1 could not be created."_s.arg(folder));
    }
}

} // namespace korvane
