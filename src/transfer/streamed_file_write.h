#pragma once

#include "base/sha256.h"

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

namespace korvane {

// A stretch of a file written as its bytes arrive from the network: the UI thread hands the
// blocks over, and workers write them one task after the other at the stretch's place and hash
// them, so that neither the writes nor the hash hold up the UI thread, every byte reaches the
// disk once, and the digest is of exactly the bytes the file took.
class StreamedFileWrite : public std::enable_shared_from_this<StreamedFileWrite>
{
public:
    // Opens `path` for writing at `offset`, creating it, or emptying it first with `truncate`.
    // Throws FileException when that fails.
    static std::shared_ptr<StreamedFileWrite> open(
        const QString &path, qint64 offset, bool truncate);

    // UI thread: the next bytes of the stretch.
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
    void writeBlocks(const QList<QByteArray> &blocks);

    QFile m_file;
    Sha256 m_hash;
    qint64 m_written = 0; // workers, one at a time
    // UI thread only: the bytes not yet handed to a write task, and the last task.
    QList<QByteArray> m_pending;
    qint64 m_pendingBytes = 0;
    QFuture<void> m_writes;
};

} // namespace korvane
