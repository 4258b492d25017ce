/*
 * Keeps an account's library as a JSON file in its own folder and reads it back. A write encodes
 * the records, stores them in a temporary file, decodes that file as a test, backs up the previous
 * one and then renames the new file into place. A read goes through the current file, its backup
 * and the names of two older schemas, and returns the first that decodes for the account. Both
 * directions use decodeLibraryCache, so a write refuses content that a read could not decode. The
 * library itself is rebuilt by buildLibrary on reading, not stored.
 */
#include "cloud/library/viewer_cloud_library_cache.h"

#include "base/files.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_load_scope.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace korvane {

namespace {

// The list of names in readLibraryCache repeats this text, so the two have to change together.
const QString kLibraryCacheName = QStringLiteral("library-v4.json");

[[noreturn]] void failMetadata()
{
    throw FormatException(QStringLiteral("Cloud library cache metadata is invalid."));
}

// An array member; a missing key or null reads as empty where `defaultEmpty`.
QList<Json> cacheArray(const Json &root, const char *key, bool defaultEmpty)
{
    const Json &value = memberOrNull(root, key);
    if (value.is_null() && defaultEmpty) {
        return {};
    }
    // A missing required array arrives here as null and fails like any other wrong type.
    if (!value.is_array()) {
        failMetadata();
    }
    return jsonArrayElements(value);
}

Json cacheRows(const auto &records)
{
    Json rows = Json::array();
    for (const auto &record : records) {
        rows.push_back(record.toCacheJson());
    }
    return rows;
}

// Reads a file of at most the cache size; none when it is missing or larger. A failure to
// look at the file is passed on; a failure to read it is reported as an unreadable text.
std::optional<QByteArray> readCacheCandidate(const QString &file, bool *unreadable)
{
    std::error_code error;
    const std::filesystem::path path(file.toStdU16String());
    const bool exists = std::filesystem::exists(path, error);
    if (error) {
        throw FileException(
            FileFailure::readFailed, QStringLiteral("Could not look at %1.").arg(file));
    }
    if (!exists) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        throw FileException(
            FileFailure::readFailed, QStringLiteral("Could not look at %1.").arg(file));
    }
    // A file of exactly the limit is still read; a larger one is treated as if it were missing.
    if (size > std::uintmax_t(kMaxLibraryCacheBytes)) {
        return std::nullopt;
    }
    QFile handle(file);
    if (!handle.open(QIODevice::ReadOnly)) {
        *unreadable = true;
        return std::nullopt;
    }
    // The read has its own bound, so a file that grows after the size check cannot fill memory.
    return handle.read(kMaxLibraryCacheBytes + 1);
}

} // namespace

QString cloudAccountCacheFolder(const QString &cacheRoot, const QString &accountId)
{
    // The id becomes a folder name, so its form is checked before it is joined to the path.
    if (!isCloudUuid(accountId)) {
        throw FormatException(QStringLiteral("Cloud account id is not valid for the cache."));
    }
    return joinPath(cacheRoot, accountId);
}

QString libraryCacheFile(const QString &cacheRoot, const QString &accountId)
{
    return joinPath(cloudAccountCacheFolder(cacheRoot, accountId), kLibraryCacheName);
}

QByteArray encodeLibraryCache(const ViewerCloudLibraryCacheContent &content,
    const QString &accountId, const Instant &cachedAt)
{
    // A QHash has no stable order; sorting the ids makes equal content produce its selections in
    // the same sequence.
    QList<QString> projectIds = content.cardImageSelectionsByProject.keys();
    std::sort(projectIds.begin(), projectIds.end());
    Json selections = Json::array();
    for (const QString &projectId : projectIds) {
        selections.push_back(content.cardImageSelectionsByProject.value(projectId).toCacheJson());
    }
    Json root = Json::object();
    root["schemaVersion"] = 4;
    root["ownerId"] = jsonString(accountId);
    root["cachedAt"] = jsonInstant(cachedAt);
    // Stored with the rows because buildLibrary needs it to work out the same unavailable projects
    // again.
    root["authoritativeHeads"] = content.authoritativeHeads;
    root["backups"] = cacheRows(content.backups);
    root["archiveItems"] = cacheRows(content.archiveItems);
    root["heads"] = cacheRows(content.heads);
    root["projectCardImages"] = selections;
    return writeJsonBytes(root);
}

ViewerCloudLibrary decodeLibraryCache(const QByteArray &text, const QString &accountId)
{
    Json root;
    try {
        root = parseJson(text);
    } catch (const FormatException &) {
        throw FormatException(QStringLiteral("Cloud library cache is invalid."));
    }
    if (!root.is_object()) {
        throw FormatException(QStringLiteral("Cloud library cache is invalid."));
    }
    // Schemas 2, 3 and 4 are accepted, while 1 and 5 are refused. The owner must equal the
    // requested account, so a file copied from another account's folder is not used.
    const std::optional<qint64> schema = exactInt(memberOrNull(root, "schemaVersion"));
    const Json &owner = memberOrNull(root, "ownerId");
    const Json &cachedAt = memberOrNull(root, "cachedAt");
    const Json &authoritative = memberOrNull(root, "authoritativeHeads");
    if (!schema || *schema < 2 || *schema > 4 || !owner.is_string()
        || qStringFromJson(owner) != accountId || !cachedAt.is_string()
        || !parseIso8601(qStringFromJson(cachedAt)) || !authoritative.is_boolean()) {
        failMetadata();
    }
    // Backups and archive items must be present, even if empty. Heads and card images may be
    // missing or null and then count as empty.
    const QList<Json> backupRows = cacheArray(root, "backups", false);
    const QList<Json> archiveRows = cacheArray(root, "archiveItems", false);
    const QList<Json> headRows = cacheArray(root, "heads", true);
    const QList<Json> selectionRows = cacheArray(root, "projectCardImages", true);
    const QList<ViewerCloudBackup> backups = decodeBackups(backupRows, accountId);
    const QList<ViewerCloudArchiveItem> archive = decodeArchiveItems(archiveRows, accountId);
    const QList<ViewerCloudProjectHead> heads = decodeHeads(headRows, accountId);
    // Passing true tolerates a card image whose source revision is not among the cached ones.
    const auto selections =
        decodeProjectCardImageSelections(selectionRows, backups, accountId, true);
    return buildLibrary(archive, backups, heads, selections, authoritative.get<bool>(), true);
}

QFuture<void> writeLibraryCache(const QString &cacheRoot, const QString &accountId,
    const ViewerCloudLibraryCacheContent &content,
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope)
{
    QString file;
    QByteArray text;
    // Encoding and the size check happen before the write is queued, so their errors come back as
    // a failed future and no file is touched.
    try {
        file = libraryCacheFile(cacheRoot, accountId);
        // Whole milliseconds keep the text's length independent of the moment.
        text = encodeLibraryCache(
            content, accountId, Instant::fromMilliseconds(QDateTime::currentMSecsSinceEpoch()));
        // Reading skips files above this same limit, so a larger text would be written and then
        // never used.
        if (text.size() > kMaxLibraryCacheBytes) {
            throw FormatException(QStringLiteral("Cloud library cache is too large."));
        }
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // The work may run after this function has returned, so the lambda holds its own copies and a
    // share in the scope.
    return serializeAtomicCacheWrite<void>(file, [file, text, accountId, scope] {
        scope->requireCurrentFromWorker();
        createCacheFolder(QFileInfo(file).absolutePath());
        const QString temporary = atomicCacheTemporary(file);
        try {
            writeFlushedFile(temporary, text);
            QFile written(temporary);
            if (!written.open(QIODevice::ReadOnly)) {
                throw FileException(
                    FileFailure::readFailed, QStringLiteral("Could not read %1.").arg(temporary));
            }
            // The decoded library is discarded; what counts is that decoding throws if the file
            // just written cannot be read back for this account.
            decodeLibraryCache(written.readAll(), accountId);
            // Closed before the rename, since Windows can refuse to rename a file that is still
            // open.
            written.close();
            try {
                bool unreadable = false;
                const std::optional<QByteArray> previous = readCacheCandidate(file, &unreadable);
                if (previous) {
                    // Only a current file that still decodes replaces the backup, so a damaged one
                    // cannot overwrite the last good copy.
                    decodeLibraryCache(*previous, accountId);
                    waitForOtherWrite(writeStringAtomically(
                        file + QStringLiteral(".bak"), QString::fromUtf8(*previous)));
                }
            } catch (...) {
                // The backup is best effort: a damaged current file is simply not copied.
            }
            // Checked again because time has passed since the start. If the scope has lapsed, the
            // temporary file is deleted and the current cache stays in place.
            scope->requireCurrentFromWorker();
            renameOver(temporary, file);
        } catch (...) {
            deleteFileBestEffort(temporary);
            // Rethrown so that the failure reaches the returned future after the cleanup.
            throw;
        }
        deleteFileBestEffort(temporary);
    });
}

std::optional<ViewerCloudLibrary> readLibraryCache(
    const QString &cacheRoot, const QString &accountId)
{
    const QString folder = cloudAccountCacheFolder(cacheRoot, accountId);
    // Newer schemas come first, each followed by its backup, so an older file is used only when
    // the newer names give nothing.
    const char *const names[] = { "library-v4.json", "library-v4.json.bak", "library-v3.json",
        "library-v3.json.bak", "library-v2.json", "library-v2.json.bak" };
    for (const char *name : names) {
        // The read stands outside the try below: a failure to look at a file reaches the caller,
        // while damaged content only leads on to the next name.
        bool unreadable = false;
        const std::optional<QByteArray> text =
            readCacheCandidate(joinPath(folder, QString::fromLatin1(name)), &unreadable);
        // Covers a missing, an oversized and an unopenable file alike.
        if (!text) {
            continue;
        }
        try {
            return decodeLibraryCache(*text, accountId);
        } catch (...) {
            // A damaged or foreign file: the next candidate, its backup first.
        }
    }
    return std::nullopt;
}

} // namespace korvane
