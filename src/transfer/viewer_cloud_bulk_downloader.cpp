/*
 * Saves the latest backup of the given projects into one folder, one project after another, and
 * collects an item with the outcome for the result. A shared run record travels through a chain of
 * callbacks: handleBulkProject asks on a worker whether the folder already holds the revision,
 * downloadBulkProject fetches the package when it does not, and recordBulkItem appends the outcome
 * and starts the next index. File work goes through runInBackground, while the callbacks use the
 * application object as their context. Past the last index the run's promise is resolved with the
 * collected items.
 */
#include "transfer/viewer_cloud_bulk_downloader.h"

#include "base/async.h"
#include "base/files.h"
#include "cloud/cloud_future.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "transfer/viewer_cloud_bulk_download_names.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

// Bounds the memory used by a copy: a 10 MiB package is read as 4, 4 and 2 MiB instead of being
// held whole.
constexpr qint64 kBulkCopyChunk = 4 * 1024 * 1024;

// State of one downloadLatestProjects call. The callbacks capture it through a shared_ptr, so it
// outlives the call that created it and goes away with the last callback that holds it.
struct BulkDownloadRun
{
    SharedPromise<ViewerCloudBulkDownloadResult> promise;
    QString folder;
    // Borrowed, not owned: the caller keeps the object alive until the returned future has
    // finished.
    ViewerCloudRevisionDownloads *downloads = nullptr;
    ViewerCloudBulkDownloader::Progress progress;
    QList<ViewerCloudProject> projects;
    QList<ViewerCloudBulkDownloadItem> items;
};

// Streams the cached package into the reserved, empty file and checks the copy.
void copyIntoReservedFile(
    const QString &cached, const QString &reserved, const ViewerCloudBackup &revision)
{
    QFile in(cached);
    QFile out(reserved);
    if (!in.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed, in.errorString());
    }
    if (!out.open(QIODevice::WriteOnly)) {
        throw FileException(FileFailure::writeFailed, out.errorString());
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kBulkCopyChunk);
        // An empty read alone does not say whether the file ended or the device failed, so error()
        // decides. Without this test a failing read could keep the loop running without progress.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            throw FileException(FileFailure::readFailed, in.errorString());
        }
        // A short write counts as a failure too, not only the -1 that write returns on an error.
        if (out.write(chunk) != chunk.size()) {
            throw FileException(FileFailure::writeFailed, out.errorString());
        }
    }
    // QFile buffers what is written, so an error such as a full disk may show up only here.
    if (!out.flush()) {
        throw FileException(FileFailure::writeFailed, out.errorString());
    }
    // Closed before the check, which opens the file by its path and has to see the finished copy.
    out.close();
    if (!viewerCloudFileMatches(reserved, revision)) {
        throw FormatException(QStringLiteral("Lokalna kopija ni prestala preverjanja SHA-256."));
    }
}

// On a worker: reserves a name and copies the cached package there. A failed copy removes
// the reserved file before the failure passes on.
ViewerCloudBulkDestination storeDownloadedPackage(const QString &cached, const QString &folder,
    const ViewerCloudBackup &revision, const QString &projectName)
{
    const ViewerCloudBulkDestination destination =
        viewerCloudReserveBulkDestination(revision, folder, projectName);
    // The folder may have changed since handleBulkProject looked, because a whole download lies in
    // between. A file found here is returned untouched and before the try block, so the cleanup
    // below can never remove it.
    if (destination.alreadyPresent) {
        return destination;
    }
    try {
        copyIntoReservedFile(cached, destination.file, revision);
    } catch (...) {
        if (QFileInfo::exists(destination.file)) {
            QFile::remove(destination.file);
        }
        // Rethrows the original exception with its type; recordBulkDestination later turns it into
        // a failed item.
        throw;
    }
    return destination;
}

// Declared ahead because recordBulkItem and handleBulkProject call each other.
void handleBulkProject(const std::shared_ptr<BulkDownloadRun> &run, qsizetype index);

// The one step that moves the run forward. A path through a project that ended without coming here
// would leave the promise unresolved and the later projects unhandled.
void recordBulkItem(const std::shared_ptr<BulkDownloadRun> &run, qsizetype index,
    ViewerCloudBulkDownloadDisposition disposition, const std::optional<QString> &file)
{
    run->items.append({ run->projects.at(index), disposition, file });
    handleBulkProject(run, index + 1);
}

// Turns a finished destination future into an item. `newFile` applies only when the destination
// was not there before, so after a copy the caller passes downloaded; a worker's exception comes
// out of result() and is recorded as failed.
void recordBulkDestination(const std::shared_ptr<BulkDownloadRun> &run, qsizetype index,
    QFuture<ViewerCloudBulkDestination> done, ViewerCloudBulkDownloadDisposition newFile)
{
    try {
        const ViewerCloudBulkDestination destination = done.result();
        recordBulkItem(run, index,
            destination.alreadyPresent ? ViewerCloudBulkDownloadDisposition::alreadyPresent
                                       : newFile,
            destination.file);
    } catch (...) {
        recordBulkItem(run, index, ViewerCloudBulkDownloadDisposition::failed, std::nullopt);
    }
}

void downloadBulkProject(const std::shared_ptr<BulkDownloadRun> &run, qsizetype index)
{
    const ViewerCloudProject &project = run->projects.at(index);
    QFuture<QString> download;
    // downloadBackup may throw before it returns a future. Wrapping that exception in a failed
    // future lets the callback below treat both kinds of failure alike.
    try {
        download = run->downloads->downloadBackup(project.latestBackup);
    } catch (...) {
        download = failedFuture<QString>(std::current_exception());
    }
    whenFinished(QCoreApplication::instance(), download,
        [run, index, revision = project.latestBackup, name = project.projectName](
            QFuture<QString> downloaded) {
            QString cached;
            try {
                cached = downloaded.result();
            } catch (...) {
                recordBulkItem(
                    run, index, ViewerCloudBulkDownloadDisposition::failed, std::nullopt);
                return;
            }
            const QString folder = run->folder;
            // The worker receives its own copies of the path, folder, revision and name instead of
            // `run`, so the shared record is touched only by the callbacks.
            whenFinished(QCoreApplication::instance(),
                runInBackground([cached, folder, revision, name] {
                    return storeDownloadedPackage(cached, folder, revision, name);
                }),
                [run, index](QFuture<ViewerCloudBulkDestination> stored) {
                    recordBulkDestination(
                        run, index, stored, ViewerCloudBulkDownloadDisposition::downloaded);
                });
        });
}

// Handles one index and returns before its work is done. For three projects, indexes 0 to 2 are
// handled and index 3 resolves the promise; an empty list resolves it at once with no items.
void handleBulkProject(const std::shared_ptr<BulkDownloadRun> &run, qsizetype index)
{
    if (index == run->projects.size()) {
        run->promise.resolve(ViewerCloudBulkDownloadResult{ run->folder, run->items });
        return;
    }
    const ViewerCloudProject &project = run->projects.at(index);
    // Calling an empty std::function throws, so a caller may leave progress out. The reported
    // number is one-based: index 0 of three projects gives 1 of 3.
    if (run->progress) {
        run->progress({ int(index + 1), int(run->projects.size()), project.projectName });
    }
    const QString folder = run->folder;
    whenFinished(QCoreApplication::instance(),
        runInBackground([folder, revision = project.latestBackup, name = project.projectName] {
            return viewerCloudBulkDestinationFor(revision, folder, name);
        }),
        [run, index](QFuture<ViewerCloudBulkDestination> chosen) {
            // result() rethrows what the lookup threw. Such a project is recorded as failed
            // without trying the download.
            try {
                if (chosen.result().alreadyPresent) {
                    recordBulkDestination(
                        run, index, chosen, ViewerCloudBulkDownloadDisposition::alreadyPresent);
                    return;
                }
            } catch (...) {
                recordBulkItem(
                    run, index, ViewerCloudBulkDownloadDisposition::failed, std::nullopt);
                return;
            }
            downloadBulkProject(run, index);
        });
}

} // namespace

// Counts anew at each call. An empty result has no failed items, so succeeded() is true for it.
int ViewerCloudBulkDownloadResult::countOf(ViewerCloudBulkDownloadDisposition disposition) const
{
    return int(std::count_if(
        items.cbegin(), items.cend(), [disposition](const ViewerCloudBulkDownloadItem &item) {
            return item.disposition == disposition;
        }));
}

QFuture<ViewerCloudBulkDownloadResult> ViewerCloudBulkDownloader::downloadLatestProjects(
    const QString &folder, ViewerCloudRevisionDownloads &downloads, Progress progress,
    const QList<ViewerCloudProject> &projects) const
{
    // Refuses a path that names a regular file as well as one that does not exist. This is
    // reported through the future, before a run is created.
    if (!QFileInfo(folder).isDir()) {
        return failedFuture<ViewerCloudBulkDownloadResult>(FileException(
            FileFailure::writeFailed, QStringLiteral("Izbrana ciljna mapa ne obstaja.")));
    }
    auto run = std::make_shared<BulkDownloadRun>();
    run->folder = folder;
    run->downloads = &downloads;
    run->progress = std::move(progress);
    run->projects = projects;
    // Starts only the first project; the callbacks drive the rest and keep `run` alive after this
    // method returns.
    handleBulkProject(run, 0);
    return run->promise.future();
}

} // namespace korvane
