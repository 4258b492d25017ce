/*
 * Keeps catalog bytes on disk in a current and a previous file, with a third file as the staging
 * place for new bytes. Saving writes the staging file, reads it back, and only then renames the
 * files into their new roles. Reading offers the current and previous bytes without judging their
 * content, which is left to the caller. Disk access goes through a replaceable set of functions,
 * whose system version reports success as true.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_cache.h"

#include "base/failure.h"
#include "base/files.h"
#include "platform/durable_file.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace korvane {

namespace {

// Goes through UTF-16, so non-ASCII folder names do not depend on the platform's narrow character
// encoding.
std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

std::optional<QByteArray> readCapped(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) {
        return std::nullopt;
    }
    // One byte past the limit tells a file that grew since its size was asked.
    QByteArray bytes = file.read(maxBytes + 1);
    // The error is checked because a failed read can yield an empty array, which would otherwise
    // look like an empty file.
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

[[noreturn]] void failStep(FileFailure kind, const QString &what)
{
    throw FileException(kind, what);
}

} // namespace

TarnelIconCacheFileOperations TarnelIconCacheFileOperations::system()
{
    // The durable helpers return a value that tests true on failure, so the negation turns it into
    // the success flag expected here. The exists test accepts regular files only; a folder with a
    // catalog's name counts as absent.
    return {
        .createFolder =
            [](const QString &folder) { return !createFoldersDurably(nativePath(folder)); },
        .writeDurably =
            [](const QString &path, const QByteArray &bytes) {
                return !writeFileDurably(nativePath(path), bytes.constData(), size_t(bytes.size()));
            },
        .read = readCapped,
        .rename =
            [](const QString &from, const QString &to) {
                return !renameDurably(nativePath(from), nativePath(to));
            },
        .remove = [](const QString &path) { return QFile::remove(path); },
        .exists = [](const QString &path) { return QFileInfo(path).isFile(); },
    };
}

TarnelIconCatalogCache::TarnelIconCatalogCache(QString folder, TarnelIconCacheFileOperations files)
    : m_folder(std::move(folder))
    , m_files(std::move(files))
{
}

QString TarnelIconCatalogCache::currentPath() const
{
    return joinPath(m_folder, QStringLiteral("catalog-v1.json"));
}

QString TarnelIconCatalogCache::previousPath() const
{
    return joinPath(m_folder, QStringLiteral("catalog-v1.previous.json"));
}

QString TarnelIconCatalogCache::nextPath() const
{
    return joinPath(m_folder, QStringLiteral("catalog-v1.next.json"));
}

// The order matters to the caller: when both files hold the same revision, the first accepted one
// wins, which is the current file.
QList<QByteArray> TarnelIconCatalogCache::candidates() const
{
    QList<QByteArray> found;
    for (const QString &path : { currentPath(), previousPath() }) {
        if (m_files.exists(path)) {
            if (auto bytes = m_files.read(path, kMaxFileBytes)) {
                found.append(*bytes);
            }
        }
    }
    return found;
}

void TarnelIconCatalogCache::persist(const QByteArray &bytes) const
{
    if (!m_files.createFolder(m_folder)) {
        failStep(FileFailure::createFailed, QStringLiteral("Icon cache folder not created."));
    }
    if (!m_files.writeDurably(nextPath(), bytes)) {
        failStep(FileFailure::writeFailed, QStringLiteral("Icon cache not written."));
    }
    // The read-back uses the same size cap as later loads. Bytes longer than kMaxFileBytes are
    // therefore rejected here, before a rename could install a file that candidates() would skip.
    const std::optional<QByteArray> readBack = m_files.read(nextPath(), kMaxFileBytes);
    if (!readBack || readBack->size() != bytes.size() || *readBack != bytes) {
        throw FormatException(QStringLiteral("Icon cache integrity mismatch."));
    }
    rotate();
}

void TarnelIconCatalogCache::rotate() const
{
    bool movedAway = false;
    try {
        // Without a current file this step is skipped, and an existing previous file stays as it
        // is.
        if (m_files.exists(currentPath())) {
            // The rename replaces nothing, so the old previous file has to go first. Until the
            // following rename succeeds, the current file is still in place.
            if (m_files.exists(previousPath()) && !m_files.remove(previousPath())) {
                failStep(FileFailure::writeFailed, QStringLiteral("Icon cache not rotated."));
            }
            if (!m_files.rename(currentPath(), previousPath())) {
                failStep(FileFailure::writeFailed, QStringLiteral("Icon cache not rotated."));
            }
            movedAway = true;
        }
        if (!m_files.rename(nextPath(), currentPath())) {
            failStep(FileFailure::writeFailed, QStringLiteral("Icon cache not installed."));
        }
    } catch (const FileException &) {
        // Never leave the folder without a current catalog when the former one is at hand.
        if (movedAway && !m_files.exists(currentPath()) && m_files.exists(previousPath())) {
            // Example: the old catalog has become the previous file and installing the next one
            // failed. Moving it back makes it current again. The result is not checked, because
            // the original failure is rethrown either way.
            m_files.rename(previousPath(), currentPath());
        }
        throw;
    }
}

} // namespace korvane
