#pragma once

#include "base/sha256.h"

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <deque>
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
    void startWorker();
    void writeQueued();
    void writeBlocks(const QList<QByteArray> &blocks);

    QFile m_file;
    Sha256 m_hash;
    qint64 m_written = 0; // the worker's
    // UI thread only: the bytes not yet handed to the worker.
    QList<QByteArray> m_pending;
    qint64 m_pendingBytes = 0;
    // The batches handed over and not yet written, and the worker's state. One worker runs the
    // queue until it is empty and a later batch starts another, instead of each batch being a
    // continuation of the one before: Qt 6.4 can run a continuation twice (the second time
    // without its promise, which crashes) when it is added while its future finishes on another
    // thread.
    std::mutex m_mutex;
    std::deque<QList<QByteArray>> m_queued;
    bool m_working = false; // a worker runs the queue
    bool m_finishing = false; // the worker closes the file once the queue is empty
    std::exception_ptr m_failure; // the first write's; later batches are not written
    QPromise<void> m_done;
};

} // namespace korvane
