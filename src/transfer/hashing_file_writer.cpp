#include "transfer/hashing_file_writer.h"

#include "base/files.h"

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

HashingFileWriter::HashingFileWriter(const QString &path)
    : m_file(path)
{
    // Unbuffered: the blocks are large, and Qt's buffer would only copy them once more.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        refuseWrite();
    }
}

void HashingFileWriter::refuseWrite() const
{
    throw FileException(FileFailure::writeFailed,
        QStringLiteral("Could not write %1.").arg(m_file.fileName()));
}

void HashingFileWriter::writeToFile(const char *data, qint64 length)
{
    if (!m_file.isOpen() || m_file.write(data, length) != length) {
        m_file.close();
        refuseWrite();
    }
    m_written += length;
}

void HashingFileWriter::write(const char *data, qint64 length)
{
    if (length <= 0) {
        return;
    }
    writeToFile(data, length);
    m_hash.addData(data, length);
}

void HashingFileWriter::write(const QList<QByteArray> &blocks)
{
    QFuture<void> hashed = QtConcurrent::run([this, blocks] {
        for (const QByteArray &block : blocks) {
            m_hash.addData(block);
        }
    });
    // The hash is waited for also when a write fails: it reads the blocks and this writer.
    const auto waitForHash = qScopeGuard([&hashed] { hashed.waitForFinished(); });
    for (const QByteArray &block : blocks) {
        if (!block.isEmpty()) {
            writeToFile(block.constData(), block.size());
        }
    }
}

QString HashingFileWriter::finish()
{
    const bool flushed = m_file.isOpen() && m_file.flush();
    m_file.close();
    if (!flushed) {
        refuseWrite();
    }
    return m_hash.hexResult();
}

} // namespace korvane
