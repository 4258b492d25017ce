#include "transfer/streamed_file_write.h"

#include "base/files.h"

#include <utility>

namespace korvane {

namespace {
// Blocks gathered before the worker takes them: fewer hand-overs, each write large enough to
// be cheap, and little held in memory when the disk is slower than the network.
constexpr qint64 kStreamedWriteBlockBytes = 1024 * 1024;
} // namespace

std::shared_ptr<StreamedFileWrite> StreamedFileWrite::open(
    const QString &path, qint64 offset, bool truncate)
{
    std::shared_ptr<StreamedFileWrite> write(new StreamedFileWrite);
    write->m_file.setFileName(path);
    // Unbuffered: the blocks are large, and Qt's buffer would only copy them once more.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered
        | (truncate ? QIODevice::Truncate : QIODevice::OpenMode());
    if (!write->m_file.open(mode) || !write->m_file.seek(offset)) {
        throw FileException(
            FileFailure::writeFailed, QStringLiteral("Could not write %1.").arg(path));
    }
    return write;
}

void StreamedFileWrite::append(const QByteArray &block)
{
    if (block.isEmpty()) {
        return;
    }
    // A write that failed ends the download at once, not after its last byte has come.
    if (const std::exception_ptr failure = this->failure()) {
        std::rethrow_exception(failure);
    }
    m_pending.append(block);
    m_pendingBytes += block.size();
    if (m_pendingBytes >= kStreamedWriteBlockBytes) {
        scheduleWrite();
    }
}

void StreamedFileWrite::scheduleWrite()
{
    if (m_pending.isEmpty()) {
        return;
    }
    m_pendingBytes = 0;
    (void)m_writes.enqueue([self = shared_from_this(), blocks = std::exchange(m_pending, {})] {
        if (self->failure()) {
            return; // after a failure the later batches are not written
        }
        try {
            self->writeBlocks(blocks);
        } catch (...) {
            const std::lock_guard lock(self->m_failureLock);
            self->m_failure = std::current_exception();
        }
    });
}

std::exception_ptr StreamedFileWrite::failure()
{
    const std::lock_guard lock(m_failureLock);
    return m_failure;
}

void StreamedFileWrite::writeBlocks(const QList<QByteArray> &blocks)
{
    for (const QByteArray &block : blocks) {
        if (m_file.write(block) != block.size()) {
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Could not write %1.").arg(m_file.fileName()));
        }
        m_hash.addData(block);
        m_written += block.size();
    }
}

QFuture<void> StreamedFileWrite::finish()
{
    scheduleWrite();
    // After the last batch: closes the file, and fails with the first write's failure.
    return m_writes.enqueue([self = shared_from_this()] {
        self->m_file.close();
        if (const std::exception_ptr failure = self->failure()) {
            std::rethrow_exception(failure);
        }
    });
}

} // namespace korvane
