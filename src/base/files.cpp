#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QTemporaryDir>

namespace korvane {

QString joinPath(const QString &first, const QString &second)
{
    if (first.isEmpty()) {
        return QDir::toNativeSeparators(second);
    }
    QString joined = QDir::toNativeSeparators(first);
    if (!joined.endsWith(QDir::separator())) {
        joined += QDir::separator();
    }
    return joined + QDir::toNativeSeparators(second);
}

namespace {

[[noreturn]] void throwWriteFailed(const QString &path, const QSaveFile &file)
{
    // Read the system's error first: building the message may make calls that change it.
    const std::optional<OsError> osError = lastOsError();
    throw FileException(FileFailure::writeFailed,
        QStringLiteral("Could not write %1: %2").arg(path, file.errorString()), osError);
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &content, bool keepBackup)
{
    if (keepBackup && QFile::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        clearLastOsError(); // a missing old backup is no failure of the copy
        if (!QFile::copy(path, backup)) {
            const std::optional<OsError> osError = lastOsError();
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Could not keep a backup of %1.").arg(path), osError);
        }
    }
    // QSaveFile writes beside the target, flushes and renames in one step; on any
    // failure it removes its temporary file and leaves the target untouched. Each step is
    // checked on its own so that the system's error is read right after the call that failed.
    // Unbuffered: a buffered write that fails while the buffer is flushed (a full disk, a
    // file-size limit) is not seen by commit(), which would then rename a cut-off file over
    // the target.
    QSaveFile file(path);
    clearLastOsError();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throwWriteFailed(path, file);
    }
    clearLastOsError();
    if (file.write(content) != content.size()) {
        throwWriteFailed(path, file);
    }
    clearLastOsError();
    if (!file.commit()) {
        throwWriteFailed(path, file);
    }
}

QString createPrivateTempDir(const QString &prefix, const QString &parent)
{
    const QString base = parent.isEmpty() ? QDir::tempPath() : parent;
    const QString pattern = joinPath(base, prefix + QStringLiteral("XXXXXX"));
    clearLastOsError();
    QTemporaryDir dir(pattern);
    if (!dir.isValid()) {
        const std::optional<OsError> osError = lastOsError();
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create a temporary folder: %1").arg(dir.errorString()),
            osError);
    }
    dir.setAutoRemove(false);
    // QTemporaryDir already creates it owner-only; say so explicitly for every platform.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(dir.path());
}

} // namespace korvane
