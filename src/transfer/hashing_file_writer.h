#pragma once

#include "base/sha256.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace korvane {

// A file written from its start whose bytes are hashed as they go to the file, so that the
// finished file's size and SHA-256 are known without reading it back. Only bytes the file took
// in full are hashed: a short write throws and leaves the hash unusable. One thread at a time.
class HashingFileWriter
{
public:
    // Creates or empties the file; throws FileException when it cannot be opened.
    explicit HashingFileWriter(const QString &path);

    void write(const char *data, qint64 length);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    qint64 written() const { return m_written; }
    // Flushes and closes the file; gives the lower-case hex SHA-256 of every byte written.
    QString finish();
    // Closes the file without a digest, as after a failure (a no-op once finished).
    void close() { m_file.close(); }

private:
    [[noreturn]] void refuseWrite() const;

    QFile m_file;
    Sha256 m_hash;
    qint64 m_written = 0;
};

} // namespace korvane
