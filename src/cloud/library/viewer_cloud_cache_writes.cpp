#include "cloud/library/viewer_cloud_cache_writes.h"

#include "base/background_work.h"
#include "base/files.h"
#include "base/mutation_queue.h"
#include "base/sha256.h"
#include "platform/durable_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThreadPool>

#include <memory>

namespace korvane {

namespace {

// The queue of one file, kept while writes of it are queued. A queue leaves its work running
// when it goes, since the last write of a file lets go of it on the queue's own worker.
struct FileQueue
{
    MutationQueue writes{ MutationQueue::OnDestruction::leaveWorkRunning };
    int queued = 0; // guarded by s_tableLock
};

QMutex s_tableLock;
QHash<QString, std::shared_ptr<FileQueue>> s_fileQueues;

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
    std::shared_ptr<FileQueue> queue;
    {
        QMutexLocker locker(&s_tableLock);
        std::shared_ptr<FileQueue> &entry = s_fileQueues[key];
        if (!entry) {
            entry = std::make_shared<FileQueue>();
        }
        ++entry->queued;
        queue = entry;
    }
    // Each job reports through its own promise, so the queue's own future is not needed.
    (void)queue->writes.enqueue([key, queue, job = std::move(job)] {
        const std::function<void()> deliver = job();
        {
            QMutexLocker locker(&s_tableLock);
            if (--queue->queued == 0) {
                s_fileQueues.remove(key);
            }
        }
        deliver();
    });
}

} // namespace cache_writes_detail

void waitForOtherWrite(QFuture<void> write)
{
    // The pool may start another worker while this one sleeps: the write waited for may be
    // queued behind other writers that wait as well.
    QThreadPool *pool = backgroundPool();
    pool->releaseThread();
    const auto reserveAgain = qScopeGuard([pool] { pool->reserveThread(); });
    write.waitForFinished();
}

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
