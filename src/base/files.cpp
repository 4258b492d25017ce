#include "base/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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

namespace {

[[noreturn]] void throwStepFailed(const QString &message, std::optional<OsError> osError)
{
    throw FileException(FileFailure::writeFailed, message, osError);
}

std::filesystem::path fileSystemPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString defaultTemporaryPath(const QString &path)
{
    static std::atomic<quint64> counter{ 0 };
    return path + u'.' + QString::number(QCoreApplication::applicationPid()) + u'-'
        + QString::number(++counter) + QStringLiteral(".tmp");
}

void removeIfPresent(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove(fileSystemPath(path), ignored);
}

// Creates the temporary file as a new file, so that nothing is ever written through a name
// that exists: a link placed there, or another writer's file. An entry left at the name (by a
// write that was cut off) is removed and the creation tried once more. Gives the system's error
// of the refused creation, read before the look at the name can change it, or none.
std::optional<OsError> openNewFile(QFile &file)
{
    constexpr QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
    clearLastOsError();
    if (file.open(mode)) {
        return std::nullopt;
    }
    const std::optional<OsError> refused = lastOsError();
    std::error_code error;
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(fileSystemPath(file.fileName()), error))) {
        return refused;
    }
    removeIfPresent(file.fileName());
    clearLastOsError();
    if (file.open(mode)) {
        return std::nullopt;
    }
    return lastOsError();
}

// Writes a new file and flushes it to the disk, so that the rename that follows can never put
// a file in place whose bytes are still only in memory. `created` tells whether the file is
// this call's to delete.
void writeFlushed(const QString &path, const QByteArray &content, bool &created)
{
    QFile file(path);
    const std::optional<OsError> refused = openNewFile(file);
    if (!file.isOpen()) {
        throwStepFailed(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()), refused);
    }
    created = true;
    clearLastOsError();
    if (file.write(content) != content.size()) {
        const std::optional<OsError> osError = lastOsError();
        throwStepFailed(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()), osError);
    }
#ifdef Q_OS_WIN
    const bool flushed = ::_commit(file.handle()) == 0;
#else
    const bool flushed = ::fsync(file.handle()) == 0;
#endif
    if (!flushed) {
        const std::optional<OsError> osError = lastOsError();
        throwStepFailed(QStringLiteral("Could not flush %1 to the disk.").arg(path), osError);
    }
}

std::optional<OsError> systemRename(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(fileSystemPath(from), fileSystemPath(to), error);
    if (!error) {
        return std::nullopt;
    }
#ifdef Q_OS_WIN
    return OsError::windows(error.value());
#else
    return OsError::posix(error.value());
#endif
}

// Renames over an existing target in one step (QFile::rename refuses an existing target),
// trying again while another process holds the target.
void renameReplacing(const QString &from, const QString &to, const AtomicWriteOptions &options)
{
    const auto rename = [&] {
        return options.rename ? options.rename(from, to) : systemRename(from, to);
    };
    if (const std::optional<OsError> failure = renameRetrying(rename, options.renameRetry)) {
        throwStepFailed(QStringLiteral("Could not rename %1 to %2.").arg(from, to), failure);
    }
}

void copyBackup(const QString &path)
{
    if (!QFile::exists(path)) {
        return;
    }
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    clearLastOsError(); // a missing old backup is no failure of the copy
    if (!QFile::copy(path, backup)) {
        const std::optional<OsError> osError = lastOsError();
        throwStepFailed(QStringLiteral("Could not keep a backup of %1.").arg(path), osError);
    }
}

// The earlier file steps aside as the backup while the new one takes its name; should that
// rename fail, the earlier file returns, so a reader always finds one whole file.
void replaceSettingAside(
    const QString &temporary, const QString &path, const AtomicWriteOptions &options)
{
    const QString backup = path + QStringLiteral(".bak");
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) {
        throwStepFailed(
            QStringLiteral("Could not remove the old backup of %1.").arg(path), lastOsError());
    }
    if (QFileInfo::exists(path)) {
        renameReplacing(path, backup, options);
    }
    try {
        renameReplacing(temporary, path, options);
    } catch (...) {
        if (!QFileInfo::exists(path) && QFileInfo::exists(backup)) {
            std::error_code ignored;
            std::filesystem::rename(fileSystemPath(backup), fileSystemPath(path), ignored);
        }
        throw;
    }
    removeIfPresent(backup);
}

// QFile::rename never replaces a target, which is the check and the move in one step.
void renameIfAbsent(const QString &temporary, const QString &path)
{
    clearLastOsError();
    if (QFile::rename(temporary, path)) {
        return;
    }
    const std::optional<OsError> osError = lastOsError(); // before the look at the target
    if (!QFileInfo::exists(path)) {
        throwStepFailed(QStringLiteral("Could not rename %1 to %2.").arg(temporary, path), osError);
    }
}

} // namespace

void writeFileAtomically(
    const QString &path, const QByteArray &content, const AtomicWriteOptions &options)
{
    if (options.onlyIfAbsent && QFileInfo::exists(path)) {
        return;
    }
    const QString temporary =
        options.temporaryPath.isEmpty() ? defaultTemporaryPath(path) : options.temporaryPath;
    bool created = false;
    try {
        writeFlushed(temporary, content, created);
        if (options.onlyIfAbsent) {
            renameIfAbsent(temporary, path);
        } else if (options.backup == AtomicBackup::setAside) {
            replaceSettingAside(temporary, path, options);
        } else {
            if (options.backup == AtomicBackup::copy) {
                copyBackup(path);
            }
            renameReplacing(temporary, path, options);
        }
    } catch (...) {
        if (created) {
            removeIfPresent(temporary);
        }
        throw;
    }
    removeIfPresent(temporary);
}

void createFolders(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create the folder %1: %2")
                .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())),
            osErrorOf(error));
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
    QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(dir.path());
}

} // namespace korvane
