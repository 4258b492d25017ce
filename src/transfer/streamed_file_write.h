#pragma once

#include "base/mutation_queue.h"
#include "base/sha256.h"

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <mutex>

namespace korvane {

// A stretch of a file written as its bytes arrive from the network: the UI thread hands the
// blocks over, and a worker writes them one batch after the other at the stretch's place and
// hashes them, so that neither the writes nor the hash hold up the UI thread, every byte reaches
// the disk once, and the digest is of exactly the bytes the file took.
class StreamedFileWrite : public std::enable_shared_from_this<StreamedFileWrite>
{
public:
    // Opens `path` for writing at `offset`, creating it, or emptying it first with `truncate`.
    // Throws FileException when that fails.
    static std::shared_ptr<StreamedFileWrite> open(
        const QString &path, qint64 offset, bool truncate);

    // UI thread: the next bytes of the stretch; throws the failure of a write that failed.
    void append(const QByteArray &block);
    // UI thread: hands the last bytes over; the future ends, with the file closed, once every
    // write has, failing with the first write's failure. Call once.
    QFuture<void> finish();

    // After finish's future: the bytes written and their lower-case hex SHA-256.
    qint64 written() const { return m_written; }
    QString hexDigest() { return m_hash.hexResult(); }

private:
    StreamedFileWrite() = default;
    void scheduleWrite();
    std::exception_ptr failure();
    void writeBlocks(const QList<QByteArray> &blocks);

    QFile m_file;
    Sha256 m_hash;
    qint64 m_written = 0; // the worker's
    // UI thread only: the bytes not yet handed to the worker.
    QList<QByteArray> m_pending;
    qint64 m_pendingBytes = 0;
    // The first write's failure, after which later batches are not written: set by the
    // queue's work, read by `append` too.
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
    // The batches, written one after the other on one worker. Its work holds this object, which
    // may therefore go on that worker, where waiting for the queue would never end.
    MutationQueue m_writes{ MutationQueue::OnDestruction::leaveWorkRunning };
};

} // namespace korvane
