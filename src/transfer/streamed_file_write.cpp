#include "transfer/streamed_file_write.h"

#include "base/files.h"

namespace korvane {

namespace {
// Blocks gathered before one write task takes them: fewer tasks, each write large enough to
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
    write->m_writes = QtFuture::makeReadyFuture();
    return write;
}

void StreamedFileWrite::append(const QByteArray &block)
{
    if (block.isEmpty()) {
        return;
    }
    // A write that failed ends the download at once, not after its last byte has come.
    if (m_writes.isFinished()) {
        m_writes.waitForFinished();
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
    const QList<QByteArray> blocks = std::exchange(m_pending, {});
    m_pendingBytes = 0;
    // Each task follows the one before; after a failure the later ones do not run.
    m_writes = m_writes.then(QtFuture::Launch::Async,
        [self = shared_from_this(), blocks] { self->writeBlocks(blocks); });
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
    return m_writes.then([self = shared_from_this()](QFuture<void> written) {
        self->m_file.close();
        written.waitForFinished();
    });
}

} // namespace korvane
