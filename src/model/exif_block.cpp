/*
 * Reads EXIF fields from a JPEG or from a bare TIFF block. fromJpeg walks the segments to the EXIF
 * payload and hands it to fromTiff, which takes the byte order from the header, reads the main
 * directory and follows its two pointer fields to the EXIF and GPS directories. Each stored field
 * has its own copy of its bytes together with the byte order, and number, integer and text decode
 * it on demand. A directory that reaches outside the block discards the whole result.
 */
#include "model/exif_block.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace korvane {

namespace {

enum ExifType : quint16 {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSignedByte = 6,
    kUndefined = 7,
    kSignedShort = 8,
    kSignedLong = 9,
    kSignedRational = 10,
    kFloat = 11,
    kDouble = 12,
};

constexpr quint16 kExifPointerTag = 0x8769;
constexpr quint16 kGpsPointerTag = 0x8825;
// Tag 2, type 2, count 4, then 4 for the value or its offset.
constexpr qsizetype kFieldBytes = 12;

// 0 stands for an unknown type: the directory reader skips such fields, and components() tests for
// it before dividing.
quint32 typeSize(quint16 type)
{
    switch (type) {
    case kByte:
    case kAscii:
    case kSignedByte:
    case kUndefined:
        return 1;
    case kShort:
    case kSignedShort:
        return 2;
    case kLong:
    case kSignedLong:
    case kFloat:
        return 4;
    case kRational:
    case kSignedRational:
    case kDouble:
        return 8;
    default:
        return 0;
    }
}

// Reads integers in the block's byte order; callers check the bounds first.
struct ByteOrder
{
    bool bigEndian = false;

    quint16 u16(const char *p) const
    {
        // Unsigned, so that a byte such as 0xFF is not sign-extended; going byte by byte also
        // works at odd addresses.
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        return bigEndian ? static_cast<quint16>((u[0] << 8) | u[1])
                         : static_cast<quint16>(u[0] | (u[1] << 8));
    }
    quint32 u32(const char *p) const
    {
        const quint32 a = u16(p);
        const quint32 b = u16(p + 2);
        return bigEndian ? (a << 16) | b : a | (b << 16);
    }
    quint64 u64(const char *p) const
    {
        const quint64 a = u32(p);
        const quint64 b = u32(p + 4);
        return bigEndian ? (a << 32) | b : a | (b << 32);
    }
};

// Keeps only a view, so the bytes must outlive the reader. Offsets count from the start of the
// TIFF block.
class DirectoryReader
{
public:
    DirectoryReader(QByteArrayView tiff, ByteOrder order)
        : m_tiff(tiff)
        , m_order(order)
    {
    }

    // Reads the directory at `offset`; false when any part of it lies outside the block.
    bool read(quint64 offset, std::map<quint16, ExifField> &fields) const
    {
        const quint64 size = static_cast<quint64>(m_tiff.size());
        if (offset > size || size - offset < 2) {
            return false;
        }
        const quint64 count = m_order.u16(m_tiff.data() + offset);
        // Dividing what is left avoids overflow: a 40-byte block with the directory at 8 has 30
        // bytes after the count, room for two fields, so a count of 3 fails.
        if ((size - offset - 2) / kFieldBytes < count) {
            return false;
        }
        for (quint64 i = 0; i < count; ++i) {
            const char *field = m_tiff.data() + offset + 2 + i * kFieldBytes;
            ExifField value;
            const quint16 tag = m_order.u16(field);
            value.type = m_order.u16(field + 2);
            value.count = m_order.u32(field + 4);
            value.bigEndian = m_order.bigEndian;
            // Widened to 64 bits, since 8 bytes times a 32-bit count can exceed 32 bits.
            const quint64 length = static_cast<quint64>(typeSize(value.type)) * value.count;
            if (typeSize(value.type) == 0) {
                continue; // an unknown type: skipped, as readers must
            }
            // Up to four bytes sit in the field itself, starting at its first value byte in either
            // byte order; for a longer value the field holds an offset instead.
            if (length <= 4) {
                value.value = QByteArray(field + 8, static_cast<qsizetype>(length));
            } else {
                const quint64 at = m_order.u32(field + 8);
                if (at > size || size - at < length) {
                    return false;
                }
                value.value = QByteArray(m_tiff.data() + at, static_cast<qsizetype>(length));
            }
            // emplace keeps the first field if a tag occurs twice.
            fields.emplace(tag, std::move(value));
        }
        return true;
    }

private:
    QByteArrayView m_tiff;
    ByteOrder m_order;
};

// The payload of the first APP1 segment that holds EXIF, or an empty view.
QByteArrayView findExifSegment(QByteArrayView jpeg)
{
    static constexpr char kExifHeader[] = { 'E', 'x', 'i', 'f', 0, 0 };
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.data());
    const qsizetype size = jpeg.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return {};
    }
    qsizetype at = 2;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            return {};
        }
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        at += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // standalone markers have no length
        }
        // After a start of scan comes compressed data rather than another segment, so the search
        // stops there.
        if (marker == 0xD9 || marker == 0xDA || at + 2 > size) {
            return {};
        }
        // The length counts its own two bytes: 16 means 14 bytes of payload. A value below 2 would
        // make the slice length negative.
        const qsizetype length = (bytes[at] << 8) | bytes[at + 1];
        if (length < 2 || length > size - at) {
            return {};
        }
        const QByteArrayView payload = jpeg.sliced(at + 2, length - 2);
        // APP1 also carries other data such as XMP, hence the header test. Those six bytes are cut
        // off because TIFF offsets count from the byte after them.
        if (marker == 0xE1 && payload.size() >= 6
            && std::memcmp(payload.data(), kExifHeader, 6) == 0) {
            return payload.sliced(6);
        }
        at += length;
    }
    return {};
}

} // namespace

quint32 ExifField::components() const
{
    // Taken from the bytes held, not from `count`, so an index below the result can be read within
    // `value`.
    const quint32 size = typeSize(type);
    return size == 0 ? 0 : static_cast<quint32>(value.size()) / size;
}

std::optional<double> ExifField::number(quint32 index) const
{
    if (index >= components()) {
        return std::nullopt;
    }
    const ByteOrder order{ bigEndian };
    const char *p = value.constData() + static_cast<qsizetype>(index) * typeSize(type);
    switch (type) {
    case kByte:
    case kUndefined:
        return static_cast<unsigned char>(*p);
    case kSignedByte:
        return static_cast<signed char>(*p);
    case kShort:
        return order.u16(p);
    case kSignedShort:
        return static_cast<qint16>(order.u16(p));
    case kLong:
        return order.u32(p);
    case kSignedLong:
        return static_cast<qint32>(order.u32(p));
    case kRational:
        // A zero denominator gives an infinity or NaN here, while integer() returns nothing for
        // it.
        return static_cast<double>(order.u32(p)) / static_cast<double>(order.u32(p + 4));
    case kSignedRational:
        return static_cast<double>(static_cast<qint32>(order.u32(p)))
            / static_cast<double>(static_cast<qint32>(order.u32(p + 4)));
    case kFloat: {
        const quint32 bits = order.u32(p);
        float real;
        std::memcpy(&real, &bits, sizeof real);
        return real;
    }
    case kDouble: {
        const quint64 bits = order.u64(p);
        double real;
        std::memcpy(&real, &bits, sizeof real);
        return real;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> ExifField::integer(quint32 index) const
{
    if (index >= components() || type == kAscii) {
        return std::nullopt;
    }
    // Rationals are divided as integers and cut toward zero, so 7/2 gives 3, whereas a float of
    // 3.5 gives nothing.
    if (type == kRational || type == kSignedRational) {
        const ByteOrder order{ bigEndian };
        const char *p = value.constData() + static_cast<qsizetype>(index) * 8;
        const qint64 numerator =
            type == kRational ? qint64(order.u32(p)) : qint64(qint32(order.u32(p)));
        const qint64 denominator =
            type == kRational ? qint64(order.u32(p + 4)) : qint64(qint32(order.u32(p + 4)));
        if (denominator == 0) {
            return std::nullopt;
        }
        return numerator / denominator;
    }
    const std::optional<double> real = number(index);
    // The limit lies below 2^53, up to which a double holds every whole number exactly.
    if (!real || !std::isfinite(*real) || *real != std::trunc(*real) || std::abs(*real) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(*real);
}

QString ExifField::text() const
{
    if (type == kAscii || type == kUndefined || type == kByte) {
        const qsizetype end = value.indexOf('\0');
        const QByteArray bytes = end < 0 ? value : value.left(end);
        const QString utf8 = QString::fromUtf8(bytes);
        // Cameras write Latin-1 as often as UTF-8; keep the bytes readable either way.
        return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
    }
    // Other types become a list: the rationals 46/1, 3/1 and 30/1 read "46, 3, 30".
    QStringList parts;
    for (quint32 i = 0; i < components(); ++i) {
        const std::optional<double> real = number(i);
        parts << (real ? QString::number(*real, 'g', 15) : QString());
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<ExifBlock> ExifBlock::fromJpeg(QByteArrayView jpeg)
{
    const QByteArrayView tiff = findExifSegment(jpeg);
    if (tiff.isEmpty()) {
        return std::nullopt;
    }
    return fromTiff(tiff);
}

std::optional<ExifBlock> ExifBlock::fromTiff(QByteArrayView tiff)
{
    // The header takes 8 bytes: the byte-order mark, the number 42 and the offset of the main
    // directory.
    if (tiff.size() < 8) {
        return std::nullopt;
    }
    ByteOrder order;
    if (tiff.startsWith("MM")) {
        order.bigEndian = true;
    } else if (!tiff.startsWith("II")) {
        return std::nullopt;
    }
    if (order.u16(tiff.data() + 2) != 42) {
        return std::nullopt;
    }
    const DirectoryReader reader(tiff, order);
    ExifBlock block;
    if (!reader.read(order.u32(tiff.data() + 4), block.m_main)) {
        return std::nullopt;
    }
    const auto readPointed = [&](quint16 pointerTag, Directory &target) {
        const ExifField *pointer = block.mainField(pointerTag);
        // A missing pointer is fine and leaves `target` empty; one that is present but unusable
        // fails the whole block.
        if (!pointer) {
            return true;
        }
        const std::optional<qint64> offset = pointer->integer();
        return offset && *offset >= 0 && reader.read(static_cast<quint64>(*offset), target);
    };
    if (!readPointed(kExifPointerTag, block.m_exif) || !readPointed(kGpsPointerTag, block.m_gps)) {
        return std::nullopt;
    }
    return block;
}

const ExifField *ExifBlock::find(const Directory &directory, quint16 tag)
{
    // The returned pointer leads into the directory's own entry, so it must not be used after the
    // directory is gone.
    const auto it = directory.find(tag);
    return it == directory.end() ? nullptr : &it->second;
}

} // namespace korvane
