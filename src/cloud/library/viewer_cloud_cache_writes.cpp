#include "cloud/library/viewer_cloud_cache_writes.h"

#include "base/files.h"
#include "base/sha256.h"
#include "base/when_finished.h"
#include "platform/durable_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QThreadPool>

namespace korvane {

namespace {

// A write may wait for a write of another file (a library cache for its backup, the
// lifecycle merge for its cache file), so the pool keeps room for both beside others.
constexpr int kCacheWriteThreads = 16;

QThreadPool &cacheWritePool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(kCacheWriteThreads);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

struct QueuedWrite
{
    quint64 id = 0;
    QFuture<void> done;
};

QMutex s_tableLock;
QHash<QString, QueuedWrite> s_atomicCacheWrites; // the last write queued per file
quint64 s_lastWriteId = 0;

QString queueKey(const QString &file)
{
    return QFileInfo(file).absoluteFilePath().toLower();
}

std::filesystem::path fileSystemPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

[[noreturn]] void failStep(FileFailure kind, const QString &message, const std::error_code &error)
{
#ifdef Q_OS_WIN
    throw FileException(kind, message, OsError::windows(error.value()));
#else
    throw FileException(kind, message, OsError::posix(error.value()));
#endif
}

} // namespace

namespace cache_writes_detail {

void enqueue(const QString &file, std::function<std::function<void()>()> job)
{
    const QString key = queueKey(file);
    SharedPromise<void> marker;
    QFuture<void> previous;
    quint64 id = 0;
    {
        QMutexLocker locker(&s_tableLock);
        previous = s_atomicCacheWrites.value(key).done;
        id = ++s_lastWriteId;
        s_atomicCacheWrites.insert(key, { id, marker.future() });
    }
    if (previous.isCanceled() || !previous.isValid()) {
        previous = QtFuture::makeReadyFuture();
    }
    // Qt 6.4 can run a continuation twice when it is added while `previous` is finishing on
    // another thread: the claim lets the write run once.
    previous.then(&cacheWritePool(),
        [claim = ContinuationClaim(), key, id, marker, job = std::move(job)](
            QFuture<void>) mutable {
            if (!claim.claim()) {
                return;
            }
            const std::function<void()> deliver = job();
            {
                QMutexLocker locker(&s_tableLock);
                const auto found = s_atomicCacheWrites.constFind(key);
                if (found != s_atomicCacheWrites.cend() && found->id == id) {
                    s_atomicCacheWrites.erase(found);
                }
            }
            marker.resolve();
            deliver();
        });
}

} // namespace cache_writes_detail

QString atomicCacheTemporary(const QString &file)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray random(reinterpret_cast<const char *>(words), sizeof(words));
    return file + QStringLiteral(".partial.") + QString::number(QCoreApplication::applicationPid())
        + u'.' + QString::fromLatin1(random.toHex());
}

void createCacheFolder(const QString &folder)
{
    if (const std::error_code error = createFoldersDurably(fileSystemPath(folder))) {
        failStep(
            FileFailure::createFailed, QStringLiteral("Could not create %1.").arg(folder), error);
    }
}

void writeFlushedFile(const QString &file, const QByteArray &bytes)
{
    if (const std::error_code error =
            writeFileDurably(fileSystemPath(file), bytes.constData(), size_t(bytes.size()))) {
        failStep(FileFailure::writeFailed, QStringLiteral("Could not write %1.").arg(file), error);
    }
}

void renameOver(const QString &from, const QString &to)
{
    if (const std::error_code error = renameDurably(fileSystemPath(from), fileSystemPath(to))) {
        failStep(FileFailure::writeFailed, QStringLiteral("Could not rename %1.").arg(from), error);
    }
}

void deleteFileBestEffort(const QString &file)
{
    std::error_code ignored;
    std::filesystem::remove(fileSystemPath(file), ignored);
}

void writeBytesAtomicallyNow(
    const QString &file, const QByteArray &bytes, const std::function<bool()> &alreadyInPlace)
{
    const QString temporary = atomicCacheTemporary(file);
    try {
        createCacheFolder(QFileInfo(file).absolutePath());
        writeFlushedFile(temporary, bytes);
        try {
            renameOver(temporary, file);
        } catch (const FileException &) {
            // Another process may have put the very same content in place meanwhile.
            if (!QFileInfo::exists(file) || !alreadyInPlace()) {
                throw;
            }
        }
    } catch (...) {
        deleteFileBestEffort(temporary);
        throw;
    }
    deleteFileBestEffort(temporary);
}

QFuture<void> writeStringAtomically(const QString &file, const QString &text)
{
    return serializeAtomicCacheWrite<void>(file, [file, text] {
        writeBytesAtomicallyNow(file, text.toUtf8(), [&] {
            QFile present(file);
            return present.open(QIODevice::ReadOnly)
                && QString::fromUtf8(present.readAll()) == text;
        });
    });
}

QFuture<void> writeBytesAtomically(const QString &file, const QByteArray &bytes)
{
    return serializeAtomicCacheWrite<void>(file, [file, bytes] {
        writeBytesAtomicallyNow(file, bytes, [&] {
            return QFileInfo(file).size() == bytes.size()
                && sha256HexOfFile(file) == sha256Hex(bytes);
        });
    });
}

} // namespace korvane
