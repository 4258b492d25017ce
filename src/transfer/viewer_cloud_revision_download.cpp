/*
 * Turns a stored revision into a verified file of the account's package cache. A call joins a
 * running download with the same key if there is one; otherwise a worker checks the cached file,
 * and on a miss the package is fetched into a temporary file, verified and renamed. The steps are
 * chained with whenFinished on this object, while the worker lambdas capture plain values, so the
 * map of running downloads is not touched from a worker. Segmented packages are written by a
 * replaceable function, framed by checks that the account is still current.
 */
#include "transfer/viewer_cloud_revision_download.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "model/background_work_p.h"
#include "transfer/streamed_file_write.h"

#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

// Worker: the cache folder exists and whether the cached package already passes.
bool prepareCachedPackage(
    const QString &folder, const QString &target, qint64 byteLength, const QString &sha256)
{
    // The folder has to exist before a fetch opens its temporary file. An exception here ends the
    // download before anything is requested.
    createCacheFolder(folder);
    return ViewerCloudRevisionDownload::isVerifiedPathNow(target, byteLength, sha256);
}

// Worker: whether the downloaded temporary file holds the revision. A digest the download took
// of the file's bytes as it wrote them stands for its content (the file is private to this
// download); without one the file is read and hashed.
bool isDownloadedPackageVerified(const QString &temporary, qint64 byteLength, const QString &sha256,
    const QString &writtenDigest)
{
    if (writtenDigest.isEmpty()) {
        return ViewerCloudRevisionDownload::isVerifiedPathNow(temporary, byteLength, sha256);
    }
    // The digest speaks for the bytes that were handed to the writer, so the file on disk is still
    // checked for presence and length.
    const QFileInfo info(temporary);
    return info.isFile() && info.size() == byteLength && writtenDigest == sha256;
}

// Worker: the downloaded temporary file passes and takes the cache name. A rename that fails
// while a concurrent writer already put the same verified content there counts as done.
QString installDownloadedPackage(const QString &temporary, const QString &target, qint64 byteLength,
    const QString &sha256, const QString &writtenDigest)
{
    if (!isDownloadedPackageVerified(temporary, byteLength, sha256, writtenDigest)) {
        throw FormatException(
            QStringLiteral("Prenesena Korvane datoteka ni prestala preverjanja."));
    }
    try {
        renameOver(temporary, target);
    } catch (const FileException &) {
        // If the target does not pass, the rename's own exception goes on, so the caller learns
        // the cause and not merely that a check failed.
        if (!ViewerCloudRevisionDownload::isVerifiedPathNow(target, byteLength, sha256)) {
            throw;
        }
    }
    return target;
}

} // namespace

ViewerCloudRevisionDownload::ViewerCloudRevisionDownload(
    SupabaseViewerCloudTransport &transport, std::function<QString()> cacheRoot, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_cacheRoot(std::move(cacheRoot))
    , m_segmentedDownload([](const ViewerCloudBackup &, const QByteArray &, const QString &,
                              std::function<void()>, const QString &) {
        // Stands in until setSegmentedDownload is called: a segmented package then fails with a
        // readable message, where an empty std::function would throw std::bad_function_call.
        return failedFuture<void>(
            FormatException(QStringLiteral("Manifest varnostne kopije uporablja neznan zapis.")));
    })
{
}

ViewerCloudRevisionDownload::~ViewerCloudRevisionDownload() = default;

ViewerCloudAccount ViewerCloudRevisionDownload::requireAccount() const
{
    return requireSignedInAccount(m_transport);
}

QString ViewerCloudRevisionDownload::cachedPackageFile(
    const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const
{
    return cachedPackageFileOf(revision, account.id);
}

QString ViewerCloudRevisionDownload::cachedPackageFileOf(
    const ViewerCloudBackup &revision, const QString &accountId) const
{
    // The id comes from the server and names a folder of the cache: nothing but a UUID.
    if (!isCloudUuid(accountId)) {
        throw FormatException(QStringLiteral("Cloud account id is not a valid UUID."));
    }
    // The file is named by content, so two revisions of one account with the same SHA-256 share
    // one cached file, even across projects.
    return viewerCloudCachedPackagePath(m_cacheRoot(), accountId, revision.sha256);
}

bool ViewerCloudRevisionDownload::isVerifiedPathNow(
    const QString &path, qint64 byteLength, const QString &sha256)
{
    // The length is compared first because it needs only a file lookup, while the digest reads the
    // whole file.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != byteLength) {
        return false;
    }
    const QString actual = sha256HexOfFile(path);
    // An empty digest means that the file could not be read, and it must not count as a match. The
    // comparison is case-sensitive, so the expected digest has to be in lower case.
    return !actual.isEmpty() && actual == sha256;
}

QFuture<bool> ViewerCloudRevisionDownload::isVerifiedPath(
    const QString &path, qint64 byteLength, const QString &sha256)
{
    return isVerifiedViewerCloudPath(path, byteLength, sha256);
}

QFuture<bool> ViewerCloudRevisionDownload::isVerifiedFile(
    const QString &file, const ViewerCloudBackup &revision) const
{
    return isVerifiedPath(file, revision.byteLength, revision.sha256);
}

QFuture<QByteArray> ViewerCloudRevisionDownload::downloadObject(
    const QString &objectPath, qint64 limit, ViewerCloudPackageSink sink)
{
    return downloadPackageObject(m_transport, objectPath, limit, std::move(sink), m_timeouts);
}

QFuture<QString> ViewerCloudRevisionDownload::downloadLatest(const ViewerCloudProject &project)
{
    return downloadBackup(project.latestBackup);
}

// The checks and the lookup run before this returns, and their exceptions become a failed future.
// The owner is compared first, so a foreign revision neither joins a running download nor starts
// one.
QFuture<QString> ViewerCloudRevisionDownload::downloadBackup(const ViewerCloudBackup &revision)
{
    QString accountId;
    try {
        accountId = requireAccount().id;
        if (revision.userId != accountId) {
            throw FormatException(
                QStringLiteral("Izbrana kopija ne pripada prijavljenemu računu."));
        }
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    // With the storage path in the key, two objects of equal content are fetched separately. Both
    // then aim at the same cache file, a race that installDownloadedPackage settles.
    const Key key{ accountId, revision.sha256, revision.byteLength, revision.storagePath };
    if (const auto running = m_inFlight.find(key); running != m_inFlight.end()) {
        return running->second.result.follow();
    }
    const quint64 id = m_nextDownloadId++;
    // Each caller waits on a future of its own: Qt keeps one continuation per future.
    const SharedFutureResult<QString> result(
        this, runDownload(revision, accountId), [this, key, id] {
            // The entry is erased only by the download that made it: if the key now holds id 2,
            // the callback of download 1 leaves it alone.
            const auto entry = m_inFlight.find(key);
            if (entry != m_inFlight.end() && entry->second.id == id) {
                m_inFlight.erase(entry);
            }
        });
    // runDownload can return a future that has already failed, for instance when the account id is
    // no UUID. Storing it could leave an entry behind after its clean-up, and later calls would
    // then be given the old failure.
    if (!result.source().isFinished()) {
        m_inFlight.insert_or_assign(key, InFlight{ id, result });
    }
    return result.follow();
}

// Runs three stages: cache check on a worker, fetch into the temporary file, verification and
// rename on a worker. The revision is captured by value throughout, because the caller's reference
// need not outlive this call.
QFuture<QString> ViewerCloudRevisionDownload::runDownload(
    const ViewerCloudBackup &revision, const QString &accountId)
{
    QString target;
    try {
        target = cachedPackageFileOf(revision, accountId);
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    SharedPromise<QString> promise;
    const QString folder = QFileInfo(target).path();
    const auto fail = [promise](std::exception_ptr failure) { promise.fail(failure); };
    const QFuture<bool> cached = runWork<bool>([folder, target, revision] {
        return prepareCachedPackage(folder, target, revision.byteLength, revision.sha256);
    });
    whenFinished(this, cached, [this, promise, fail, revision, target](QFuture<bool> done) {
        try {
            // Reading the result rethrows what the worker threw, so a failure to prepare the
            // folder ends the download and is not mistaken for a cache miss.
            if (done.result()) {
                promise.resolve(target);
                return;
            }
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        const QString temporary = atomicCacheTemporary(target);
        // Whatever happens, the temporary file goes; only a verified file takes the cache name.
        const auto failAndClean = [fail, temporary](std::exception_ptr failure) {
            deleteFileBestEffort(temporary);
            fail(failure);
        };
        // Both branches write the same temporary file and yield a digest, which may be empty. The
        // install step uses it to choose between comparing the digest and hashing the file again.
        const QFuture<QString> fetched = revision.isMultipart()
            ? fetchMultipart(revision, temporary, {})
            : downloadSingleObject(revision, temporary);
        whenFinished(this, fetched,
            [this, promise, failAndClean, revision, temporary, target](QFuture<QString> done) {
                QString writtenDigest;
                try {
                    writtenDigest = done.result();
                } catch (...) {
                    failAndClean(std::current_exception());
                    return;
                }
                // Goes back to a worker because verification may have to read the whole package.
                const QFuture<QString> installed =
                    runWork<QString>([temporary, target, revision, writtenDigest] {
                        return installDownloadedPackage(
                            temporary, target, revision.byteLength, revision.sha256, writtenDigest);
                    });
                whenFinished(
                    this, installed, [promise, failAndClean, temporary](QFuture<QString> done) {
                        try {
                            const QString file = done.result();
                            // After a successful rename there is nothing left to delete. The call
                            // matters when the rename failed but the target already held the
                            // verified content.
                            deleteFileBestEffort(temporary);
                            promise.resolve(file);
                        } catch (...) {
                            failAndClean(std::current_exception());
                        }
                    });
            });
    });
    return promise.future();
}

QFuture<QString> ViewerCloudRevisionDownload::downloadSingleObject(
    const ViewerCloudBackup &revision, const QString &outputFile)
{
    // Streamed to the file as it arrives (never the whole package in memory), written and
    // hashed on workers, so that the verification needs no second read.
    std::shared_ptr<StreamedFileWrite> output;
    try {
        output = StreamedFileWrite::open(outputFile, 0, true);
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    SharedPromise<QString> promise;
    const qint64 expected = revision.byteLength;
    // The sink shares ownership of the writer, which therefore lives on after this method returns.
    // The expected length doubles as the limit of the request.
    const QFuture<QByteArray> fetched = downloadObject(revision.storagePath, revision.byteLength,
        [output](const QByteArray &chunk) { output->append(chunk); });
    // The writer is finished even when the fetch failed, and the promise settles only afterwards.
    // The caller deletes the temporary file on failure, so queued writes must be over by then.
    whenFinished(this, fetched, [this, output, promise, expected](QFuture<QByteArray> done) {
        whenFinished(this, output->finish(),
            [output, promise, expected, done](QFuture<void> written) mutable {
                try {
                    // Both waits rethrow a stored exception. The fetch comes first, so its failure
                    // is reported ahead of one from writing.
                    done.waitForFinished();
                    written.waitForFinished();
                    // Catches a transfer that ended early without an error: 900 bytes written of
                    // 1000 expected fails here. The digest is only passed on, and the install step
                    // compares it.
                    if (output->written() != expected) {
                        throw FormatException(
                            QStringLiteral("Dolžina ali SHA-256 prenesene kopije se ne ujema."));
                    }
                    promise.resolve(output->hexDigest());
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
    });
    return promise.future();
}

// Works in two modes. With `requireCurrent` the caller answers for the account check and no scope
// is opened; without it the method opens a load scope of its own and closes it when the download
// ends.
QFuture<void> ViewerCloudRevisionDownload::downloadSegmented(const ViewerCloudBackup &revision,
    const QByteArray &manifest, const QString &outputFile, std::function<void()> requireCurrent)
{
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope;
    try {
        if (!requireCurrent) {
            const ViewerCloudAccount account = requireAccount();
            scope = ViewerCloudLibraryLoadScope::open(m_transport, account.id);
            // The scope is already open at this point and the continuation that would close it is
            // not reached, so it is disposed by hand before throwing.
            if (account.id != revision.userId) {
                scope->dispose();
                throw FormatException(
                    QStringLiteral("Segmented backup belongs to another account."));
            }
            requireCurrent = [scope] { scope->requireCurrent(); };
        }
        requireCurrent();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // Segments lie directly under the cache root, not in the account's folder where whole packages
    // are kept.
    const QString segmentFolder = joinPath(m_cacheRoot(), QStringLiteral("verified-segments-v2"));
    return continueOn(this,
        m_segmentedDownload(revision, manifest, outputFile, requireCurrent, segmentFolder),
        [scope, requireCurrent](QFuture<void> done) {
            const auto closeScope = [scope] {
                if (scope) {
                    scope->dispose();
                }
            };
            try {
                done.waitForFinished();
                // Checked once more after the last write: if the account is no longer current, the
                // call fails although the output file is complete.
                requireCurrent();
            } catch (...) {
                closeScope();
                throw;
            }
            closeScope();
        });
}

} // namespace korvane
