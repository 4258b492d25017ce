#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The file steps of the catalog cache, replaceable so tests can make one of them fail.
struct TarnelIconCacheFileOperations
{
    // Creates the folder with its parents; false on failure.
    std::function<bool(const QString &folder)> createFolder;
    // Replaces the file with the bytes, flushed to the disk; false on failure.
    std::function<bool(const QString &path, const QByteArray &bytes)> writeDurably;
    // The file's bytes; none when it cannot be read.
    std::function<std::optional<QByteArray>(const QString &path, qint64 maxBytes)> read;
    // Renames within the folder, replacing nothing; false on failure.
    std::function<bool(const QString &from, const QString &to)> rename;
    std::function<bool(const QString &path)> remove;
    std::function<bool(const QString &path)> exists;

    static TarnelIconCacheFileOperations system();
};

// The on-disk cache of the icon catalog: "catalog-v1.json" (in use), "catalog-v1.previous.json"
// (the one before it) and "catalog-v1.next.json" (a new catalog while it is written and
// verified). Every file holds the canonical JSON bytes of a whole document.
class TarnelIconCatalogCache
{
public:
    static inline constexpr qint64 kMaxFileBytes = 16777216;

    explicit TarnelIconCatalogCache(QString folder,
        TarnelIconCacheFileOperations files = TarnelIconCacheFileOperations::system());

    const QString &folder() const { return m_folder; }
    QString currentPath() const;
    QString previousPath() const;
    QString nextPath() const;

    // The bytes of the current and then the previous file, skipping files that are missing,
    // unreadable or longer than the limit. Never writes, moves or deletes.
    QList<QByteArray> candidates() const;

    // Writes `bytes` as the current catalog and keeps the former one as the previous: the
    // bytes go to the next file, are read back and compared, then the files rotate. Throws
    // FormatException "Icon cache integrity mismatch." when the read-back differs (the
    // current and previous files untouched) and FileException when a step fails; a failed
    // rotation puts the previous file back as the current one when none is left.
    void persist(const QByteArray &bytes) const;

private:
    void rotate() const;

    QString m_folder;
    TarnelIconCacheFileOperations m_files;
};

} // namespace korvane
