#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace korvane {

enum class ZipFailure {
    unreadable, // the file could not be read
    malformed, // a structure is cut short, out of range or inconsistent
    unsupported, // multi-disk archives and compression other than stored or deflate
    tooManyEntries, // more entries declared than the caller accepts
};

class ZipException : public KindedFailure<ZipFailure>
{
public:
    using KindedFailure::KindedFailure;
};

// One entry as the central directory lists it, with what its local header says.
struct ZipEntry
{
    QString name; // central-directory name (UTF-8)
    quint16 madeBy = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc32 = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint64 localHeaderOffset = 0;
    quint32 externalAttributes = 0;
    QString localName; // the name its local header carries
    quint64 dataOffset = 0; // first byte of the compressed data

    bool operator==(const ZipEntry &) const = default;

    quint8 hostSystem() const { return static_cast<quint8>(madeBy >> 8); }
    bool isEncrypted() const { return (flags & 0x1) != 0; }
    // A name ending in a separator, or a directory by its MS-DOS or Unix attributes.
    bool isDirectory() const;
    // Made on a Unix host with the link type in the mode's top four bits, carrying a target.
    bool isSymbolicLink() const;
};

// A zip archive read from a file without loading it (or from bytes already in memory): the end
// record (zip64 too), the central directory and every entry's local header are read and
// range-checked when it opens; entries are decompressed on demand in bounded blocks. Every read is
// bounds-checked against the file and all offset arithmetic is 64-bit, so a crafted archive can
// make it fail but never read outside the file. Not thread-safe; open one per thread.
//
// Format notes: the end-of-central-directory record sits in the last 65,557 bytes (22
// bytes plus a comment of up to 65,535); when a field is saturated (0xFFFF, 0xFFFFFFFF)
// a zip64 locator just before it points to the zip64 end record. Sizes and offsets in a
// central entry that are 0xFFFFFFFF come from its zip64 extra field (id 0x0001), in the
// order uncompressed size, compressed size, local header offset. Local headers may carry
// zero sizes when a data descriptor follows the data, so the central sizes are the ones
// used; the local header is read only for its name and the start of the data.
class ZipContainer
{
public:
    // Throws ZipException; more than maxEntries declared entries is tooManyEntries.
    ZipContainer(const QString &path, qint64 maxEntries);
    // The same over bytes in memory, which must outlive the container when they are raw data
    // (QByteArray::fromRawData).
    ZipContainer(const QByteArray &bytes, qint64 maxEntries);
    ~ZipContainer();
    ZipContainer(const ZipContainer &) = delete;
    ZipContainer &operator=(const ZipContainer &) = delete;

    const std::vector<ZipEntry> &entries() const { return m_entries; }
    // The first entry of that central-directory name, or null.
    const ZipEntry *find(const QString &name) const;

    // Hands the entry's decompressed bytes to `sink` in blocks of at most kBlockBytes and
    // never produces more than `limit` + 1 bytes, so a sink that refuses bytes past the
    // limit stops an entry that expands beyond it at once. A sink stops extraction by
    // throwing. With verifyCrc, the CRC-32 of the content must equal the declared one.
    // Reads the entry's data itself and hands it to a ZipEntryDecoder.
    using Sink = std::function<void(const char *data, qint64 length)>;
    void extract(const ZipEntry &entry, qint64 limit, const Sink &sink, bool verifyCrc = false);

    // Releases the file (or the bytes); safe to call twice.
    void close();

    // A sink that writes each block to a file makes the system cache the file in pieces of the
    // block's size: at a megabyte, writing photos out spent more in finding whole free
    // megabytes of memory than in copying them.
    static constexpr qint64 kBlockBytes = 256 * 1024;

private:
    explicit ZipContainer(std::unique_ptr<QIODevice> device);
    void open(qint64 maxEntries);
    void readEndRecord();
    void readCentralDirectory(qint64 maxEntries);
    void readLocalHeader(ZipEntry &entry);
    QByteArray readAt(quint64 offset, quint64 length);

    std::unique_ptr<QIODevice> m_device;
    quint64 m_fileSize = 0;
    quint64 m_entryCount = 0;
    quint64 m_directoryOffset = 0;
    quint64 m_directorySize = 0;
    quint64 m_directoryEnd = 0; // where the (zip64) end records begin
    std::vector<ZipEntry> m_entries;
};

// Decodes one entry from its compressed data handed in, in order and in pieces of any size:
// what ZipContainer::extract does with the data it reads, for a reader that reads the archive
// once for several purposes. The content goes to the sink as extract gives it, never more than
// `limit` + 1 bytes; data past what the entry needs is ignored. Failures are ZipException;
// a sink stops decoding by throwing.
class ZipEntryDecoder
{
public:
    ZipEntryDecoder(
        const ZipEntry &entry, qint64 limit, ZipContainer::Sink sink, bool verifyCrc = false);
    ~ZipEntryDecoder();
    ZipEntryDecoder(const ZipEntryDecoder &) = delete;
    ZipEntryDecoder &operator=(const ZipEntryDecoder &) = delete;

    // How much of the entry's data it takes at most: all of a deflated entry's, at most one
    // byte past the limit of a stored one.
    quint64 wantedBytes() const { return m_wanted; }
    // Whether it needs no more data: the content is complete, or the limit was passed.
    bool isComplete() const { return m_complete; }
    void feed(const char *data, qint64 length);
    // After the last data: a deflated entry whose stream did not end was cut short, and the
    // CRC-32 is checked when asked for.
    void finish();

private:
    void feedStored(const char *data, qint64 length);
    void feedDeflated(const char *data, qint64 length);
    void deliver(const char *data, qint64 length);

    struct Inflater;
    const ZipEntry &m_entry;
    ZipContainer::Sink m_sink;
    bool m_verifyCrc;
    quint64 m_outputCap; // the limit plus one byte
    quint64 m_wanted;
    quint64 m_taken = 0; // compressed bytes fed
    quint64 m_produced = 0;
    quint32 m_crc;
    bool m_complete = false;
    std::unique_ptr<Inflater> m_inflater; // deflated entries only
};

} // namespace korvane
