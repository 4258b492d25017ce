#include "transfer/streamed_file_write.h"

#include "base/async.h"
#include "base/files.h"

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
    write->m_done.start();
    return write;
}

void StreamedFileWrite::append(const QByteArray &block)
{
    if (block.isEmpty()) {
        return;
    }
    // A write that failed ends the download at once, not after its last byte has come.
    {
        const std::lock_guard lock(m_mutex);
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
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
    const std::lock_guard lock(m_mutex);
    m_queued.push_back(std::exchange(m_pending, {}));
    startWorker();
}

// With m_mutex held.
void StreamedFileWrite::startWorker()
{
    if (!m_working) {
        m_working = true;
        (void)runInBackground([self = shared_from_this()] { self->writeQueued(); });
    }
}

void StreamedFileWrite::writeQueued()
{
    std::exception_ptr failure;
    for (;;) {
        QList<QByteArray> blocks;
        {
            const std::lock_guard lock(m_mutex);
            if (m_queued.empty()) {
                if (!m_finishing) {
                    m_working = false;
                    return;
                }
                failure = m_failure;
                break; // the last batch is written: this worker closes the file
            }
            blocks = std::move(m_queued.front());
            m_queued.pop_front();
            if (m_failure) {
                continue;
            }
        }
        try {
            writeBlocks(blocks);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
    }
    m_file.close();
    if (failure) {
        m_done.setException(failure);
    }
    m_done.finish();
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
    const std::lock_guard lock(m_mutex);
    m_finishing = true;
    startWorker();
    return m_done.future();
}

} // namespace korvane
