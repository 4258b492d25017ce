/*
 * Builds a per-user update folder below the shared temporary folder and makes sure that nobody
 * else controls it. Preparation runs from the outside in: the parent must pass before the folder
 * inside it is touched, because whoever owns the parent could rename or replace its content. The
 * first failed check ends the work with a FileException.
 */
#include "shell/update/viewer_update_folder.h"

#include "base/files.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString &folder, const QString &reason)
{
    throw FileException(FileFailure::createFailed,
        u"The update folder %1 cannot be used: %2"_s.arg(folder, reason));
}

// One level: made owner-only when new; refused when it is a link, not a folder, or not ours.
void prepareOwnedFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    }
    struct stat status
    {
    };
    // lstat describes the entry itself, so a link under this name shows up as a link; stat would
    // describe its target.
    if (::lstat(path.constData(), &status) != 0) {
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    }
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode)) {
        refuse(folder, u"it is not a folder"_s);
    }
    if (status.st_uid != ::geteuid()) {
        refuse(folder, u"it belongs to another user"_s);
    }
    // A folder left at 0755, for example, is narrowed to 0700; one without group or other bits is
    // left alone.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.constData(), S_IRWXU) != 0) {
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    }
}

} // namespace

QString viewerUpdateFolderPath()
{
    return joinPath(
        QDir::tempPath(), u"Ostrel-"_s + QString::number(::geteuid()), u"KorvaneViewerUpdates"_s);
}

void prepareViewerUpdateFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo(parent).isRoot()) {
        QDir().mkpath(QFileInfo(parent).absolutePath());
        prepareOwnedFolder(parent);
    }
    prepareOwnedFolder(folder);
}

} // namespace korvane
