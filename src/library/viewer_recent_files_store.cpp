/*
 * Keeps the recent-files list in a JSON file, where a change reads the whole list, edits and sorts
 * it, and rewrites the file. Nothing is cached between calls, so the file itself is the state the
 * operations share. load() reads in the background outside the mutation queue, while record() and
 * toggleFavorite() hand their work to it, because two overlapping cycles would lose one of the
 * changes. The `damaged` flag travels from the read to the write, where it decides whether a
 * backup is made.
 */
#include "library/viewer_recent_files_store.h"

#include "base/async.h"
#include "base/files.h"
#include "base/sha256.h"
#include "library/viewer_recent_file_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

constexpr char16_t kListFile[] = u"recent_files.json";
constexpr char16_t kThumbnailFolder[] = u"thumbnails";

void createFolder(const QString &folder)
{
    // mkpath creates missing parents too and succeeds for a folder that already exists, so this
    // can run before each write.
    if (!QDir().mkpath(folder)) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create the folder %1.").arg(folder));
    }
}

QString absolutePathOf(const QString &path)
{
    // A relative path is resolved against the working directory at the moment the queued recording
    // runs; an absolute one keeps its spelling and separators.
    return QFileInfo(path).isAbsolute()
        ? path
        : QDir::toNativeSeparators(QDir::current().absoluteFilePath(path));
}

} // namespace

// What a read found: the list, and whether a file stood there that could not be read (kept
// as the backup before it is replaced).
struct ViewerRecentFilesStore::ReadResult
{
    QList<ViewerRecentFile> files;
    bool damaged = false;
};

ViewerRecentFilesStore::ViewerRecentFilesStore(QString folder)
    : PageRecentFilesStore(std::move(folder))
{
}

ViewerRecentFilesStore::~ViewerRecentFilesStore() = default;

QString ViewerRecentFilesStore::file() const
{
    return joinPath(folder(), QString::fromUtf16(kListFile));
}

QString ViewerRecentFilesStore::thumbnailFile(const QString &absolutePath) const
{
    // Lower-casing before hashing matches isSameViewerRecentPath, so "C:\A.jpg" and "c:\a.jpg"
    // share one thumbnail.
    return joinPath(folder(), QString::fromUtf16(kThumbnailFolder),
        sha256Hex(absolutePath.toLower()) + QStringLiteral(".png"));
}

ViewerRecentFilesStore::ReadResult ViewerRecentFilesStore::readList(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        return {};
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileBytes) {
            return { {}, true };
        }
        // Asking for one byte over the limit catches a file that grew after the size check:
        // 1048576 bytes still pass, 1048577 count as damaged.
        const QByteArray bytes = file.read(kMaximumFileBytes + 1);
        if (bytes.size() > kMaximumFileBytes) {
            return { {}, true };
        }
        const Json value = parseJson(bytes);
        if (!value.is_array()) {
            return { {}, true };
        }
        QList<ViewerRecentFile> files;
        for (const Json &element : value) {
            // An incomplete element is skipped without marking the list damaged, unlike a wrongly
            // typed one, which throws and discards the entries gathered so far.
            if (std::optional<ViewerRecentFile> entry = viewerRecentFileFromJson(element)) {
                files.append(std::move(*entry));
            }
        }
        // Sorting has to come before the cut, so that what falls off the end is the least recently
        // opened, favourites last of all.
        sortViewerRecentFiles(files);
        files.resize(std::min(files.size(), kMaximumEntries));
        return { files, false };
    } catch (const std::exception &) {
        return { {}, true };
    }
}

QList<ViewerRecentFile> ViewerRecentFilesStore::readFile(const QString &path)
{
    return readList(path).files;
}

QFuture<QList<ViewerRecentFile>> ViewerRecentFilesStore::load()
{
    // The task holds its own copy of the path and calls a static function, so it does not touch
    // the store while it runs.
    return runInBackground([path = file()] { return readFile(path); });
}

QFuture<QList<ViewerRecentFile>> ViewerRecentFilesStore::record(const ViewerRecentFileEntry &entry)
{
    return m_mutations.enqueue([this, entry] { return recordNow(entry); });
}

QFuture<QList<ViewerRecentFile>> ViewerRecentFilesStore::toggleFavorite(const QString &path)
{
    return m_mutations.enqueue([this, path] { return toggleNow(path); });
}

QList<ViewerRecentFile> ViewerRecentFilesStore::recordNow(const ViewerRecentFileEntry &entry) const
{
    const QString path = absolutePathOf(entry.path);
    ReadResult read = readList(file());
    std::optional<ViewerRecentFile> previous;
    for (qsizetype i = 0; i < read.files.size(); ++i) {
        if (isSameViewerRecentPath(read.files[i].path, path)) {
            // The earlier entry leaves the list but is kept at hand, since the new one inherits
            // from it. The loop must stop here because the removal shifts the indices.
            previous = read.files.takeAt(i);
            break;
        }
    }
    std::optional<QString> thumbnailPath = previous ? previous->thumbnailPath : std::nullopt;
    // An absent or empty image keeps the earlier thumbnail. A new one is written before the list,
    // so a failure that throws here leaves the list file as it was.
    if (entry.thumbnailPng && !entry.thumbnailPng->isEmpty()) {
        const QString thumbnail = thumbnailFile(path);
        createFolder(QFileInfo(thumbnail).path());
        writeFileAtomically(thumbnail, *entry.thumbnailPng);
        thumbnailPath = thumbnail;
    }
    read.files.append(ViewerRecentFile{ .path = path,
        .displayName = entry.displayName,
        .kind = entry.kind,
        .lastOpenedAt = Instant::now().toUtc(),
        .isFavorite = previous && previous->isFavorite,
        // The page gives `local` for a plain opening: a copy of a cloud project stays one.
        .origin = entry.origin != ViewerRecentFileOrigin::local || !previous ? entry.origin
                                                                             : previous->origin,
        .cloudProjectId = entry.cloudProjectId
            ? entry.cloudProjectId
            : (previous ? previous->cloudProjectId : std::nullopt),
        .cloudOwnerId = entry.cloudOwnerId ? entry.cloudOwnerId
                                           : (previous ? previous->cloudOwnerId : std::nullopt),
        .thumbnailPath = thumbnailPath });
    sortViewerRecentFiles(read.files);
    // With 20 favourites stored, a new plain entry makes 21, sorts last and is the one cut.
    read.files.resize(std::min(read.files.size(), kMaximumEntries));
    writeList(read.files, read.damaged);
    return read.files;
}

QList<ViewerRecentFile> ViewerRecentFilesStore::toggleNow(const QString &path) const
{
    ReadResult read = readList(file());
    for (ViewerRecentFile &entry : read.files) {
        if (isSameViewerRecentPath(entry.path, path)) {
            entry.isFavorite = !entry.isFavorite;
            sortViewerRecentFiles(read.files);
            writeList(read.files, read.damaged);
            // The loop must end here, since the sort has moved the entries it was walking over.
            break;
        }
    }
    return read.files;
}

void ViewerRecentFilesStore::writeList(const QList<ViewerRecentFile> &files, bool keepDamaged) const
{
    createFolder(folder());
    writeFileAtomically(file(), viewerRecentFilesFileBytes(files),
        AtomicWriteOptions{ .backup = keepDamaged ? AtomicBackup::copy : AtomicBackup::none });
}

} // namespace korvane
