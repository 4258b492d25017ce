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

void writeFileAtomically(const QString &path, const QByteArray &content, bool keepBackup)
{
    if (keepBackup && QFile::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            throw FileException(FileFailure::writeFailed,
                                QStringLiteral("Could not keep a backup of %1.").arg(path));
        }
    }
    // QSaveFile writes beside the target, flushes and renames in one step; on any
    // failure it removes its temporary file and leaves the target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw FileException(FileFailure::writeFailed,
                            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
}

QString createPrivateTempDir(const QString &prefix, const QString &parent)
{
    const QString base = parent.isEmpty() ? QDir::tempPath() : parent;
    QTemporaryDir dir(joinPath(base, prefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        throw FileException(FileFailure::createFailed,
                            QStringLiteral("Could not create a temporary folder: %1").arg(dir.errorString()));
    }
    dir.setAutoRemove(false);
    // QTemporaryDir already creates it owner-only; say so explicitly for every platform.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(dir.path());
}

} // namespace korvane
