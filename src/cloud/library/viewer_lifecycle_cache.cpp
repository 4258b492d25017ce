/*
 * Keeps the lifecycle rows of an account's projects in a cache file that several windows may
 * share. Reading gives an empty list for a missing file and moves a damaged one aside. Merging
 * locks, reads the file again, adds the fresh rows, replaces the file and unlocks, checking the
 * account scope along the way. The read belongs inside the lock, or rows saved by another window
 * in between would be lost.
 */
#include "cloud/library/viewer_lifecycle_cache.h"

#include "base/files.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_library_cache.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "platform/file_lock.h"

#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

void setAsideDamaged(const QString &file)
{
    const QString aside = file + QStringLiteral(".damaged");
    // QFile::rename does not overwrite, so an earlier damaged copy must go first; only the latest
    // is kept.
    QFile::remove(aside);
    QFile::rename(file, aside);
}

// Takes the exclusive lock on the lock file, waiting while another window holds it.
void lockExclusively(FileLock &lock, const QString &lockFile)
{
    // Any outcome but locked throws, so the code after this call holds the lock.
    if (lock.lock(std::filesystem::path(lockFile.toStdU16String())) != FileLock::Outcome::locked) {
        throw FileException(
            FileFailure::createFailed, QStringLiteral("Could not lock %1.").arg(lockFile));
    }
}

} // namespace

QString lifecycleCacheFile(const QString &cacheRoot, const QString &accountId)
{
    return joinPath(
        cloudAccountCacheFolder(cacheRoot, accountId), QStringLiteral("lifecycle-v1.json"));
}

QList<ViewerProjectLifecycle> readLifecycleCache(const QString &cacheRoot, const QString &accountId)
{
    const QString file = lifecycleCacheFile(cacheRoot, accountId);
    const QFileInfo info(file);
    if (!info.exists()) {
        return {};
    }
    QFile handle(file);
    // Throws instead of returning an empty list, because a merge would then replace the unread
    // rows with the fresh ones alone.
    if (!handle.open(QIODevice::ReadOnly)) {
        throw FileException(
            FileFailure::readFailed, QStringLiteral("Could not read %1.").arg(file));
    }
    try {
        // Tested before reading, so an oversized file is not loaded into memory.
        if (info.size() > kMaxLifecycleCacheBytes) {
            throw FormatException(QStringLiteral("Lifecycle cache is too large."));
        }
        return decodeViewerLifecycle(parseJson(handle.readAll()), accountId);
    } catch (const FormatException &) {
        // Closed first because Windows may refuse to rename an open file.
        handle.close();
        setAsideDamaged(file);
        return {};
    }
}

QFuture<QList<ViewerProjectLifecycle>> mergeLifecycleCache(const QString &cacheRoot,
    const QString &accountId, std::shared_ptr<ViewerCloudLibraryLoadScope> scope,
    const QList<ViewerProjectLifecycle> &fresh)
{
    QString file;
    try {
        file = lifecycleCacheFile(cacheRoot, accountId);
    } catch (...) {
        // A failure to build the path reaches the caller through the future, like those of the
        // write itself.
        return failedFuture<QList<ViewerProjectLifecycle>>(std::current_exception());
    }
    const QString lockFile = file + QStringLiteral(".lock");
    return serializeAtomicCacheWrite<QList<ViewerProjectLifecycle>>(
        lockFile, [cacheRoot, accountId, scope, fresh, file, lockFile] {
            // The lock file lies in this folder, so the folder must exist before locking.
            createCacheFolder(QFileInfo(file).absolutePath());
            FileLock lock; // released when it goes, also after a failure
            lockExclusively(lock, lockFile);
            // The account may have changed during the wait for the lock.
            scope->requireCurrentFromWorker();
            const QList<ViewerProjectLifecycle> merged =
                mergeViewerLifecycleRows(readLifecycleCache(cacheRoot, accountId), fresh);
            scope->requireCurrentFromWorker();
            const QString text =
                QString::fromUtf8(writeJsonBytes(encodeViewerLifecycle(merged, accountId)));
            // Waits with the lock held, so that another window cannot read the old rows before the
            // replacement is done.
            waitForOtherWrite(writeStringAtomically(file, text));
            lock.unlock();
            // The file is already written here; a failure withholds the rows from the caller but
            // does not undo the write.
            scope->requireCurrentFromWorker();
            return merged;
        });
}

} // namespace korvane
