#pragma once

#include <QByteArray>
#include <QString>

#include "base/failure.h"
#include "base/os_error.h"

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

// Creates a new folder only the owner can open, under `parent` (the system temporary
// folder when empty), named from `prefix` and random characters. Throws
// FileException(createFailed).
QString createPrivateTempDir(const QString &prefix, const QString &parent = QString());

} // namespace korvane
