/*
 * Opens a ZIP archive from a file or from memory, lists its entries and decodes their content into
 * a callback. Opening runs in a fixed order: the end record gives the place of the central
 * directory, the directory gives the entries, and each local header gives the start of an entry's
 * data. Each step checks its offsets against bounds set by the one before. Extraction reads raw
 * blocks and passes them to a decoder, which inflates or copies them, counts the output against a
 * limit and can check the CRC-32. Failures are thrown as ZipException with a kind.
 */
#include "model/zip_container.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace korvane {

namespace {

// The signatures are written as a little-endian read yields them: the file bytes 50 4B 05 06 come
// out as 0x06054b50.
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
// These sizes cover the fixed part of each record only; names, extra fields and comments follow
// it.
constexpr quint64 kEndRecordBytes = 22;
constexpr quint64 kZip64LocatorBytes = 20;
constexpr quint64 kZip64EndRecordBytes = 56;
constexpr quint64 kCentralHeaderBytes = 46;
constexpr quint64 kLocalHeaderBytes = 30;
// The comment length is a 16-bit field, so the end record starts at most 22 + 65,535 = 65,557
// bytes before the end of a file that ends with it.
constexpr quint64 kMaxCommentBytes = 0xFFFF;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint8 kHostMsDos = 0;
constexpr quint8 kHostUnix = 3;
constexpr quint32 kMsDosDirectoryAttribute = 0x10;
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixDirectory = 0040000;
constexpr quint32 kUnixSymbolicLink = 0120000;
constexpr quint64 kMinOutputBlockBytes = 64 * 1024; // smallest block inflate writes into

[[noreturn]] void fail(ZipFailure kind, const char *message)
{
    throw ZipException(kind, QString::fromLatin1(message));
}

// Little-endian reads from a buffer whose length the caller has checked.
quint16 le16(const char *p)
{
    // Plain char may be signed, and a byte from 0x80 up would then spread its sign into the higher
    // bits. The bytes 34 12 give 0x1234.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    // The casts come before the shifts, because the top byte moved by 24 bits could overflow a
    // signed int.
    return static_cast<quint32>(u[0]) | (static_cast<quint32>(u[1]) << 8)
        | (static_cast<quint32>(u[2]) << 16) | (static_cast<quint32>(u[3]) << 24);
}

quint64 le64(const char *p)
{
    return static_cast<quint64>(le32(p)) | (static_cast<quint64>(le32(p + 4)) << 32);
}

// A bounds-checked cursor over one buffer.
class Cursor
{
public:
    Cursor(const QByteArray &bytes, qsizetype start = 0)
        : m_bytes(bytes)
        , m_position(start)
    {
    }

    bool has(qsizetype length) const
    {
        // Subtracting from the size avoids a sum that could overflow. With 10 bytes and position
        // 8, has(2) compares 8 <= 8 and passes, while has(3) compares 8 <= 7 and fails.
        return length >= 0 && m_position <= m_bytes.size() - length;
    }
    qsizetype position() const { return m_position; }
    // Every read goes through this check first, so a record that is too short ends in an exception
    // and not in a read past the buffer.
    void need(qsizetype length) const
    {
        if (!has(length)) {
            fail(ZipFailure::malformed, "A central directory record is cut short.");
        }
    }
    quint16 u16()
    {
        need(2);
        const quint16 value = le16(m_bytes.constData() + m_position);
        m_position += 2;
        return value;
    }
    quint32 u32()
    {
        need(4);
        const quint32 value = le32(m_bytes.constData() + m_position);
        m_position += 4;
        return value;
    }
    quint64 u64()
    {
        need(8);
        const quint64 value = le64(m_bytes.constData() + m_position);
        m_position += 8;
        return value;
    }
    QByteArray take(qsizetype length)
    {
        need(length);
        const QByteArray value = m_bytes.mid(m_position, length);
        m_position += length;
        return value;
    }

private:
    // Held by reference, so the buffer must outlive the cursor; callers keep it in a named local
    // variable.
    const QByteArray &m_bytes;
    qsizetype m_position;
};

// Fills the saturated fields of a central entry from its zip64 extra field.
void applyZip64Extra(ZipEntry &entry, const QByteArray &extra, bool needUncompressed,
    bool needCompressed, bool needOffset)
{
    // An extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and its data.
    // Fewer than four bytes left over end the search.
    Cursor cursor(extra);
    while (cursor.has(4)) {
        const quint16 id = cursor.u16();
        const quint16 length = cursor.u16();
        if (!cursor.has(length)) {
            fail(ZipFailure::malformed, "A central directory extra field is cut short.");
        }
        if (id != kZip64ExtraId) {
            cursor.take(length);
            continue;
        }
        const QByteArray field = cursor.take(length);
        // A separate cursor over this block alone makes a block that is too short fail, instead of
        // reading on into the next one.
        Cursor values(field);
        // The block holds only the values whose 32-bit field was saturated, in this fixed order.
        // If just the offset was, it stands in the first eight bytes, and reading a size first
        // would take the offset for it.
        if (needUncompressed) {
            entry.uncompressedSize = values.u64();
        }
        if (needCompressed) {
            entry.compressedSize = values.u64();
        }
        if (needOffset) {
            entry.localHeaderOffset = values.u64();
        }
        return;
    }
    // Reached when a 32-bit field announced a 64-bit value that the extra field does not supply.
    fail(ZipFailure::malformed, "A zip64 entry has no zip64 extra field.");
}

} // namespace

bool ZipEntry::isDirectory() const
{
    // Both the central and the local name are looked at, with either slash, so a directory mark in
    // one of them is enough.
    if (name.endsWith(u'/') || name.endsWith(u'\\') || localName.endsWith(u'/')
        || localName.endsWith(u'\\')) {
        return true;
    }
    if (hostSystem() == kHostMsDos && (externalAttributes & kMsDosDirectoryAttribute) != 0) {
        return true;
    }
    // Unix keeps the file mode in the upper 16 bits. 0x41ED0000 shifts down to octal 040755 and
    // masks to 040000, a directory. The type is a number and not a set of flags, so it is compared
    // whole after masking.
    return hostSystem() == kHostUnix
        && ((externalAttributes >> 16) & kUnixTypeMask) == kUnixDirectory;
}

bool ZipEntry::isSymbolicLink() const
{
    // A symbolic link's content is its target path, so an entry without content names no target
    // and does not count as a link.
    return hostSystem() == kHostUnix
        && ((externalAttributes >> 16) & kUnixTypeMask) == kUnixSymbolicLink
        && uncompressedSize > 0;
}

ZipContainer::ZipContainer(const QString &path, qint64 maxEntries)
    : ZipContainer(std::make_unique<QFile>(path))
{
    // The delegated constructor has finished by now, so the object counts as constructed and the
    // destructor releases the device if open() throws.
    open(maxEntries);
}

ZipContainer::ZipContainer(const QByteArray &bytes, qint64 maxEntries)
    : ZipContainer(std::make_unique<QBuffer>())
{
    // The data must be set before open(), since QBuffer ignores setData() while it is open.
    static_cast<QBuffer *>(m_device.get())->setData(bytes);
    open(maxEntries);
}

ZipContainer::ZipContainer(std::unique_ptr<QIODevice> device)
    : m_device(std::move(device))
{
}

// The order is fixed: m_fileSize bounds the reads, the end record supplies the directory's limits,
// and the local headers are checked against the directory's offset.
void ZipContainer::open(qint64 maxEntries)
{
    if (!m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw ZipException(ZipFailure::unreadable, m_device->errorString());
    }
    m_fileSize = static_cast<quint64>(m_device->size());
    readEndRecord();
    readCentralDirectory(maxEntries);
    for (ZipEntry &entry : m_entries) {
        readLocalHeader(entry);
    }
}

ZipContainer::~ZipContainer() = default;

// Entries already read stay available, but extract() needs the open device.
void ZipContainer::close()
{
    m_device->close();
}

QByteArray ZipContainer::readAt(quint64 offset, quint64 length)
{
    // Compared by subtraction so that offset + length cannot wrap: at offset 90 of 100 bytes, a
    // length of 20 exceeds the 10 left and fails. Checking before the allocation also keeps a huge
    // declared length from reserving memory.
    if (offset > m_fileSize || length > m_fileSize - offset) {
        fail(ZipFailure::malformed, "A record lies beyond the end of the file.");
    }
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    // A short read counts as a failure, so callers can rely on getting exactly the length they
    // asked for.
    if (!m_device->seek(static_cast<qint64>(offset))
        || m_device->read(bytes.data(), bytes.size()) != bytes.size()) {
        throw ZipException(ZipFailure::unreadable, m_device->errorString());
    }
    return bytes;
}

void ZipContainer::readEndRecord()
{
    if (m_fileSize < kEndRecordBytes) {
        fail(ZipFailure::malformed, "The file is too short to be a ZIP archive.");
    }
    // The end record has no fixed position because of its trailing comment, so the last 65,557
    // bytes, or the whole of a smaller file, are searched.
    const quint64 tailLength = std::min(m_fileSize, kEndRecordBytes + kMaxCommentBytes);
    const quint64 tailStart = m_fileSize - tailLength;
    const QByteArray tail = readAt(tailStart, tailLength);

    // The last signature whose record and comment fit in the file.
    qsizetype found = -1;
    // Searches backwards from the last place where a full 22-byte record fits, which also keeps
    // the comment length at offset 20 inside the buffer. A match whose comment would run past the
    // file is skipped, since the signature bytes can also occur by chance.
    for (qsizetype at = tail.size() - static_cast<qsizetype>(kEndRecordBytes); at >= 0; --at) {
        if (le32(tail.constData() + at) == kEndSignature) {
            const quint64 commentLength = le16(tail.constData() + at + 20);
            if (static_cast<quint64>(at) + kEndRecordBytes + commentLength <= tailLength) {
                found = at;
                break;
            }
        }
    }
    if (found < 0) {
        fail(ZipFailure::malformed, "The end of central directory record is missing.");
    }
    Cursor end(tail, found + 4);
    const quint16 disk = end.u16();
    const quint16 directoryDisk = end.u16();
    const quint16 entriesOnDisk = end.u16();
    const quint16 entries = end.u16();
    const quint32 directorySize = end.u32();
    const quint32 directoryOffset = end.u32();
    const quint64 endOffset = tailStart + static_cast<quint64>(found);

    m_entryCount = entries;
    m_directorySize = directorySize;
    m_directoryOffset = directoryOffset;
    // The directory must end before this point; a zip64 record found below moves the bound further
    // forward.
    m_directoryEnd = endOffset;
    // A field filled with ones means that the real value is in the zip64 record. It can also be a
    // true value, such as 65,535 entries, so without a locator the plain fields are kept.
    const bool saturated = entries == 0xFFFF || entriesOnDisk == 0xFFFF
        || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
    if (saturated && endOffset >= kZip64LocatorBytes) {
        const QByteArray locator = readAt(endOffset - kZip64LocatorBytes, kZip64LocatorBytes);
        if (le32(locator.constData()) == kZip64LocatorSignature) {
            const quint64 recordOffset = le64(locator.constData() + 8);
            // The 56-byte record must end before the locator begins. With the end record at 1000
            // the locator starts at 980, and the record may start at 924 at the latest.
            if (recordOffset > endOffset - kZip64LocatorBytes
                || endOffset - kZip64LocatorBytes - recordOffset < kZip64EndRecordBytes) {
                fail(ZipFailure::malformed, "The zip64 end record lies outside the archive.");
            }
            const QByteArray record = readAt(recordOffset, kZip64EndRecordBytes);
            if (le32(record.constData()) != kZip64EndSignature) {
                fail(ZipFailure::malformed, "The zip64 end record is missing.");
            }
            if (le32(record.constData() + 16) != 0 || le32(record.constData() + 20) != 0) {
                fail(ZipFailure::unsupported, "Multi-disk ZIP archives are not supported.");
            }
            m_entryCount = le64(record.constData() + 32);
            if (le64(record.constData() + 24) != m_entryCount) {
                fail(ZipFailure::malformed, "The entry counts of the end record differ.");
            }
            m_directorySize = le64(record.constData() + 40);
            m_directoryOffset = le64(record.constData() + 48);
            // The directory now has to end before the zip64 record. Returning here skips the
            // checks below, whose 16-bit fields may be saturated in such an archive.
            m_directoryEnd = recordOffset;
            return;
        }
    }
    if (disk != 0 || directoryDisk != 0) {
        fail(ZipFailure::unsupported, "Multi-disk ZIP archives are not supported.");
    }
    if (entriesOnDisk != entries) {
        fail(ZipFailure::malformed, "The entry counts of the end record differ.");
    }
}

void ZipContainer::readCentralDirectory(qint64 maxEntries)
{
    // Checked before the directory is read or space for entries is reserved; a negative limit
    // counts as zero.
    if (m_entryCount > static_cast<quint64>(std::max<qint64>(maxEntries, 0))) {
        fail(ZipFailure::tooManyEntries, "The archive declares too many entries.");
    }
    if (m_directoryOffset > m_directoryEnd
        || m_directorySize > m_directoryEnd - m_directoryOffset) {
        fail(ZipFailure::malformed, "The central directory lies outside the archive.");
    }
    // Each record is at most 46 bytes plus three fields of up to 65,535 bytes, so the entry
    // limit bounds what is read into memory.
    const quint64 largestDirectory = m_entryCount * (kCentralHeaderBytes + 3 * 0xFFFFull);
    if (m_directorySize > largestDirectory) {
        fail(ZipFailure::malformed, "The central directory is larger than its entries.");
    }
    const QByteArray directory = readAt(m_directoryOffset, m_directorySize);
    Cursor cursor(directory);
    m_entries.reserve(static_cast<size_t>(m_entryCount));
    // The declared count drives the loop, so fewer records than declared fail here or in the
    // cursor's own checks.
    for (quint64 index = 0; index < m_entryCount; ++index) {
        if (!cursor.has(static_cast<qsizetype>(kCentralHeaderBytes))
            || cursor.u32() != kCentralSignature) {
            fail(ZipFailure::malformed, "A central directory record is missing.");
        }
        ZipEntry entry;
        entry.madeBy = cursor.u16();
        cursor.u16(); // version needed
        entry.flags = cursor.u16();
        entry.method = cursor.u16();
        cursor.u32(); // modification time and date
        entry.crc32 = cursor.u32();
        const quint32 compressed = cursor.u32();
        const quint32 uncompressed = cursor.u32();
        const quint16 nameLength = cursor.u16();
        const quint16 extraLength = cursor.u16();
        const quint16 commentLength = cursor.u16();
        const quint16 disk = cursor.u16();
        cursor.u16(); // internal attributes
        entry.externalAttributes = cursor.u32();
        const quint32 offset = cursor.u32();
        // Name, extra field and comment follow the fixed part in this order. The comment is taken
        // only to move the cursor to the next record.
        entry.name = QString::fromUtf8(cursor.take(nameLength));
        const QByteArray extra = cursor.take(extraLength);
        cursor.take(commentLength);

        // The 32-bit values go in first, and applyZip64Extra then replaces just the saturated
        // ones.
        entry.compressedSize = compressed;
        entry.uncompressedSize = uncompressed;
        entry.localHeaderOffset = offset;
        const bool needUncompressed = uncompressed == 0xFFFFFFFF;
        const bool needCompressed = compressed == 0xFFFFFFFF;
        const bool needOffset = offset == 0xFFFFFFFF;
        if (needUncompressed || needCompressed || needOffset) {
            applyZip64Extra(entry, extra, needUncompressed, needCompressed, needOffset);
        }
        // 0xFFFF passes as well, since zip64 uses it to mark a disk number kept in the extra
        // field.
        if (disk != 0 && disk != 0xFFFF) {
            fail(ZipFailure::unsupported, "Multi-disk ZIP archives are not supported.");
        }
        m_entries.push_back(std::move(entry));
    }
}

void ZipContainer::readLocalHeader(ZipEntry &entry)
{
    // The whole fixed header must lie in front of the central directory; the first test keeps the
    // subtraction from wrapping.
    if (entry.localHeaderOffset > m_directoryOffset
        || m_directoryOffset - entry.localHeaderOffset < kLocalHeaderBytes) {
        fail(ZipFailure::malformed, "A local header lies outside the archive's data.");
    }
    const QByteArray header = readAt(entry.localHeaderOffset, kLocalHeaderBytes);
    if (le32(header.constData()) != kLocalSignature) {
        fail(ZipFailure::malformed, "A local header is missing.");
    }
    // The local header has its own name and extra lengths, which may differ from the central ones,
    // so only it tells where the data starts. For a header at 0 with a 5-byte name and no extra
    // field, that is 30 + 5 = 35.
    const quint64 nameLength = le16(header.constData() + 26);
    const quint64 extraLength = le16(header.constData() + 28);
    const quint64 nameOffset = entry.localHeaderOffset + kLocalHeaderBytes;
    entry.dataOffset = nameOffset + nameLength + extraLength;
    // All values are below 2^48 here, so the sums cannot wrap.
    if (entry.dataOffset > m_directoryOffset
        || entry.compressedSize > m_directoryOffset - entry.dataOffset) {
        fail(ZipFailure::malformed, "An entry's data runs past the central directory.");
    }
    entry.localName = QString::fromUtf8(readAt(nameOffset, nameLength));
}

const ZipEntry *ZipContainer::find(const QString &name) const
{
    // A linear search for the exact name, case included. Among duplicates the first in directory
    // order wins, and the pointer refers into m_entries.
    for (const ZipEntry &entry : m_entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void ZipContainer::extract(const ZipEntry &entry, qint64 limit, const Sink &sink, bool verifyCrc)
{
    ZipEntryDecoder decoder(entry, limit, sink, verifyCrc);
    quint64 done = 0;
    // The decoder can be complete before all its wanted bytes are read, for example when the
    // deflate stream ends early or the output limit is reached, so both conditions are tested.
    while (!decoder.isComplete() && done < decoder.wantedBytes()) {
        const quint64 length = std::min<quint64>(decoder.wantedBytes() - done, kBlockBytes);
        const QByteArray block = readAt(entry.dataOffset + done, length);
        decoder.feed(block.constData(), block.size());
        done += length;
    }
    // Needed after the last block: only here are a stream that was cut short and a wrong CRC
    // noticed.
    decoder.finish();
}

// Ends an inflate stream on every way out of decoding.
struct ZipEntryDecoder::Inflater
{
    z_stream stream{};
    bool ready = false;
    bool ended = false; // the stream's last block is done
    QByteArray output;

    // Negative window bits select raw deflate data without a zlib header, which is how ZIP stores
    // it. The flag keeps the destructor from ending a stream that never started.
    Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (ready) {
            inflateEnd(&stream);
        }
    }
};

// The output cap is one byte above the limit, so a limit of 1000 allows 1001 bytes and the sink
// can see that the entry is too long. A negative limit counts as zero.
ZipEntryDecoder::ZipEntryDecoder(
    const ZipEntry &entry, qint64 limit, ZipContainer::Sink sink, bool verifyCrc)
    : m_entry(entry)
    , m_sink(std::move(sink))
    , m_verifyCrc(verifyCrc)
    , m_outputCap(static_cast<quint64>(std::max<qint64>(limit, 0)) + 1)
    , m_wanted(entry.compressedSize)
    , m_crc(static_cast<quint32>(::crc32(0, nullptr, 0)))
{
    if (entry.isEncrypted()) {
        fail(ZipFailure::unsupported, "Encrypted entries are not supported.");
    }
    if (entry.method == 0) {
        // Never more than one byte past the limit, whatever the entry declares.
        m_wanted = std::min(entry.compressedSize, m_outputCap);
        // An empty stored entry must be complete at once, because feed() ignores empty input and
        // would not mark it.
        m_complete = m_wanted == 0;
    } else if (entry.method == 8) {
        m_inflater = std::make_unique<Inflater>();
        if (!m_inflater->ready) {
            fail(ZipFailure::unreadable, "The decompressor could not be started.");
        }
        // The output block is no larger than the declared content needs (a manifest of a few
        // kilobytes gets no megabyte), but not so small that an entry whose declared size lies
        // low inflates in many tiny steps.
        const quint64 outputBlock =
            std::clamp<quint64>(std::min(entry.uncompressedSize, m_outputCap - 1) + 1,
                kMinOutputBlockBytes, ZipContainer::kBlockBytes);
        // A declared 3,000 bytes gives at most 3,001, which is raised to the minimum of 65,536.
        m_inflater->output = QByteArray(static_cast<qsizetype>(outputBlock), Qt::Uninitialized);
    } else {
        fail(ZipFailure::unsupported, "The compression method is not supported.");
    }
}

ZipEntryDecoder::~ZipEntryDecoder() = default;

void ZipEntryDecoder::feed(const char *data, qint64 length)
{
    if (m_complete || length <= 0) {
        return;
    }
    // Bytes beyond the entry's share are ignored, so a caller may pass a block that reaches past
    // the end of the data.
    const quint64 taken = std::min<quint64>(quint64(length), m_wanted - m_taken);
    m_taken += taken;
    if (m_inflater) {
        feedDeflated(data, qint64(taken));
    } else {
        feedStored(data, qint64(taken));
    }
}

void ZipEntryDecoder::deliver(const char *data, qint64 length)
{
    // The CRC costs a pass over the content; callers that hash the content skip it.
    if (m_verifyCrc) {
        // The checksum runs on from the previous piece, so the result does not depend on how the
        // content was split up.
        m_crc = static_cast<quint32>(
            ::crc32(m_crc, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(length)));
    }
    // Counted before the sink runs; feedDeflated works out the remaining room from this total.
    m_produced += quint64(length);
    m_sink(data, length);
}

void ZipEntryDecoder::feedStored(const char *data, qint64 length)
{
    deliver(data, length);
    m_complete = m_taken == m_wanted;
}

// The stream's state lives on between calls, so input may be split anywhere. The output block is
// reused each round, so the sink has to finish with the bytes or copy them before it returns.
void ZipEntryDecoder::feedDeflated(const char *data, qint64 length)
{
    z_stream &stream = m_inflater->stream;
    QByteArray &output = m_inflater->output;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = static_cast<uInt>(length);
    while (true) {
        // At most one byte past the limit in total, so the sink refuses it at once.
        const quint64 room = std::min<quint64>(quint64(output.size()), m_outputCap - m_produced);
        stream.next_out = reinterpret_cast<Bytef *>(output.data());
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible, which is normal once the input is
        // used up; the check further down sorts out the other case.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            fail(ZipFailure::malformed, "An entry's compressed data is damaged.");
        }
        const quint64 produced = room - stream.avail_out;
        if (produced > 0) {
            deliver(output.constData(), static_cast<qint64>(produced));
        }
        // Input left after the last deflate block is not looked at.
        if (result == Z_STREAM_END) {
            m_inflater->ended = true;
            m_complete = true;
            return;
        }
        if (m_produced >= m_outputCap) {
            // The sink accepted more than the limit; nothing more is decompressed.
            m_complete = true;
            return;
        }
        // There was room for output here, so a decompressor that stalls with input still waiting
        // cannot go on.
        if (result == Z_BUF_ERROR && stream.avail_in != 0) {
            fail(ZipFailure::malformed, "An entry's compressed data is damaged.");
        }
        // Done with this data unless the output filled up, which may leave more to come.
        if (stream.avail_in == 0 && produced < room) {
            // If the input ended just as the output block filled, one more round runs; when
            // nothing is pending it produces 0 bytes and returns here.
            return;
        }
    }
}

void ZipEntryDecoder::finish()
{
    // A stream stopped by the output cap is not reported as cut short, because the rest was
    // deliberately left undecoded.
    if (m_inflater && !m_inflater->ended && m_produced < m_outputCap) {
        fail(ZipFailure::malformed, "An entry's compressed data is cut short.");
    }
    // Compares the checksum of the bytes delivered; an entry without content keeps the starting
    // value 0, which is the CRC-32 of empty data.
    if (m_verifyCrc && m_crc != m_entry.crc32) {
        fail(ZipFailure::malformed, "An entry's CRC-32 does not match its content.");
    }
}

} // namespace korvane
