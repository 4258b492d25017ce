/*
 * Writes a file and hashes the same bytes in one pass, closing the file before it reports a failed
 * write.
 */
#include "transfer/hashing_file_writer.h"

#include "base/files.h"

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

void HashingFileWriter::write(const char *data, qint64 length)
{
    if (length <= 0) {
        return;
    }
    // Bytes join the hash and the count only after the file took all of them.
    if (!m_file.isOpen() || m_file.write(data, length) != length) {
        m_file.close();
        refuseWrite();
    }
    m_hash.addData(data, length);
    m_written += length;
}

QString HashingFileWriter::finish()
{
    // The flush result is kept so the file is closed even when it failed. A second call finds the
    // file closed and throws.
    const bool flushed = m_file.isOpen() && m_file.flush();
    m_file.close();
    if (!flushed) {
        refuseWrite();
    }
    return m_hash.hexResult();
}

} // namespace korvane
