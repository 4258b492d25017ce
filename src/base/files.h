#pragma once

#include <QByteArray>
#include <QString>

#include "base/failure.h"
#include "base/os_error.h"
#include "base/rename_retry.h"

#include <functional>
#include <optional>

namespace korvane {

enum class FileFailure { writeFailed, readFailed, createFailed };

// A failed file or folder operation. It carries the operating system's error when the system
// gave one, so that the user can be told "disk full" or "not found" rather than "failed".
class FileException : public KindedFailure<FileFailure>
{
public:
    FileException(FileFailure kind, QString message, std::optional<OsError> osError = std::nullopt)
        : KindedFailure(kind, std::move(message))
        , m_osError(osError)
    {
    }

    const std::optional<OsError> &osError() const noexcept { return m_osError; }

private:
    std::optional<OsError> m_osError;
};

// Joins path parts with the platform's separator.
QString joinPath(const QString &first, const QString &second);
template <typename... Rest>
QString joinPath(const QString &first, const QString &second, const Rest &...rest)
{
    return joinPath(joinPath(first, second), rest...);
}

// Replaces a file's content in one step: the bytes go to a temporary file beside the
// target, are flushed to disk and renamed over it. With keepBackup the previous content
// is kept as "<target>.bak" first. Throws FileException(writeFailed) and leaves the
// target as it was when any step fails.
void writeFileAtomically(const QString &path, const QByteArray &content, bool keepBackup = false);

// How a replacing write treats the file it replaces.
enum class AtomicBackup {
    none,
    // The earlier content is copied to "<target>.bak" before the replacement and stays there.
    copy,
    // The earlier file is renamed to "<target>.bak" just before the new one takes its name, put
    // back when that rename fails, and deleted once the new file stands.
    setAside,
};

struct AtomicWriteOptions
{
    // The temporary file, beside the target; empty: "<target>.<process id>-<n>.tmp".
    QString temporaryPath{};
    AtomicBackup backup = AtomicBackup::none;
    // Keeps a target that exists: the new bytes are then dropped, which is no failure.
    bool onlyIfAbsent = false;
    // Renames onto a target that another process holds open are tried again this way.
    RenameRetry renameRetry{};
    // Renames a file over another, replacing it, and gives the system's error; empty: the
    // system's rename.
    std::function<std::optional<OsError>(const QString &from, const QString &to)> rename{};
};

// The same replacement with a temporary name and a backup rule the caller chooses: the bytes
// are written to a new temporary file (an entry already at that name is removed first, never
// written through) and flushed to disk, then renamed over the target. Throws
// FileException(writeFailed); the temporary file never outlives the call, and the target keeps
// its earlier content (or, set aside, its backup does) when any step fails.
void writeFileAtomically(
    const QString &path, const QByteArray &content, const AtomicWriteOptions &options);

// Creates the folder with any missing parents; a folder already there is no failure. Throws
// FileException(createFailed) with the system's error, so that a refused folder reads as
// "access denied" rather than as a failed write.
void createFolders(const QString &folder);

// Creates a new folder only the owner can open, under `parent` (the system temporary
// folder when empty), named from `prefix` and random characters. Throws
// FileException(createFailed).
QString createPrivateTempDir(const QString &prefix, const QString &parent = QString());

} // namespace korvane
