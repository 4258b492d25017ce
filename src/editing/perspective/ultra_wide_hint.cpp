#include "editing/perspective/ultra_wide_hint.h"

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

// Format notes. A JPEG is a chain of segments: 0xFF, a marker byte, then (for the segments
// walked here) a big-endian 16-bit length that counts itself. The EXIF block is the payload of
// an APP1 segment (marker 0xE1) starting "Exif\0\0"; a TIFF header follows at segment + 10:
// "II" (little-endian) or "MM" (big-endian), 42, and the 32-bit offset of the first directory.
// Offsets inside the block count from the TIFF header. A directory is a 16-bit entry count and
// 12-byte entries: tag (16), type (16), count (32), value or offset (32). The first directory's
// tag 0x8769 points at the EXIF directory, whose tag 0xA405 holds the focal length in 35 mm
// film terms (type 3 SHORT, else taken as LONG).
constexpr quint8 kMarkerStart = 0xFF;
constexpr quint8 kEndOfImage = 0xD9;
constexpr quint8 kStartOfScan = 0xDA;
constexpr quint8 kApp1 = 0xE1;
constexpr int kMinimumPhotoBytes = 16;
constexpr int kMinimumExifSegment = 14;
constexpr int kTiffHeaderOffset = 10;
constexpr int kDirectoryEntry = 12;
constexpr int kMaximumDirectoryEntries = 512;
constexpr quint16 kExifDirectoryTag = 0x8769;
constexpr quint16 kFocalLength35mmTag = 0xA405;
constexpr quint16 kShortType = 3;
// 35 mm equivalents below 19 mm are ultra-wide.
constexpr quint32 kUltraWideBelow = 19;

// Bounds-checked reads; every offset is 64-bit so no sum can wrap.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray &bytes)
        : m_data(reinterpret_cast<const quint8 *>(bytes.constData()))
        , m_size(bytes.size())
    {
    }

    qint64 size() const { return m_size; }
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size - length;
    }
    std::optional<quint8> u8(qint64 offset) const
    {
        return has(offset, 1) ? std::optional<quint8>(m_data[offset]) : std::nullopt;
    }
    std::optional<quint32> u16(qint64 offset, bool bigEndian) const
    {
        if (!has(offset, 2)) {
            return std::nullopt;
        }
        const quint32 first = m_data[offset];
        const quint32 second = m_data[offset + 1];
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    }
    std::optional<quint32> u32(qint64 offset, bool bigEndian) const
    {
        const auto low = u16(offset + (bigEndian ? 2 : 0), bigEndian);
        const auto high = u16(offset + (bigEndian ? 0 : 2), bigEndian);
        if (!low || !high) {
            return std::nullopt;
        }
        return *high << 16 | *low;
    }

private:
    const quint8 *m_data;
    qint64 m_size;
};

// The offset of the APP1 EXIF segment, or none.
std::optional<qint64> findExifSegment(const ByteReader &reader)
{
    qint64 i = 2;
    while (true) {
        if (i + 4 > reader.size()) {
            return std::nullopt;
        }
        if (*reader.u8(i) != kMarkerStart) {
            ++i;
            continue;
        }
        const quint8 marker = *reader.u8(i + 1);
        if (marker == kEndOfImage || marker == kStartOfScan) {
            return std::nullopt;
        }
        const qint64 length = *reader.u16(i + 2, true);
        if (length < 2 || i + 2 + length > reader.size()) {
            return std::nullopt;
        }
        if (marker == kApp1 && length >= kMinimumExifSegment && reader.u8(i + 4) == 'E'
            && reader.u8(i + 5) == 'x' && reader.u8(i + 6) == 'i' && reader.u8(i + 7) == 'f') {
            return i;
        }
        i += 2 + length;
    }
}

// The value of `tag` in the directory at `directory`, or none. Entries that would run past
// the data end the directory.
std::optional<quint32> directoryValue(
    const ByteReader &reader, qint64 directory, bool bigEndian, quint16 tag, bool requireCount)
{
    if (!reader.has(directory, 2)) {
        return std::nullopt;
    }
    const int count =
        std::clamp(int(*reader.u16(directory, bigEndian)), 0, kMaximumDirectoryEntries);
    for (int k = 0; k < count; ++k) {
        const qint64 entry = directory + 2 + qint64(k) * kDirectoryEntry;
        if (!reader.has(entry, kDirectoryEntry)) {
            return std::nullopt;
        }
        if (*reader.u16(entry, bigEndian) != tag) {
            continue;
        }
        if (requireCount && *reader.u32(entry + 4, bigEndian) < 1) {
            continue;
        }
        return *reader.u16(entry + 2, bigEndian) == kShortType && tag == kFocalLength35mmTag
            ? reader.u16(entry + 8, bigEndian)
            : reader.u32(entry + 8, bigEndian);
    }
    return std::nullopt;
}

} // namespace

bool detectUltraWidePhotoHint(const QByteArray &photoBytes)
{
    const ByteReader reader(photoBytes);
    if (reader.size() < kMinimumPhotoBytes || reader.u8(0) != 0xFF || reader.u8(1) != 0xD8) {
        return false;
    }
    const std::optional<qint64> segment = findExifSegment(reader);
    if (!segment) {
        return false;
    }
    const qint64 tiff = *segment + kTiffHeaderOffset;
    if (reader.size() < tiff + 8) {
        return false;
    }
    bool bigEndian = false;
    if (reader.u8(tiff) == 'M' && reader.u8(tiff + 1) == 'M') {
        bigEndian = true;
    } else if (!(reader.u8(tiff) == 'I' && reader.u8(tiff + 1) == 'I')) {
        return false;
    }
    const qint64 firstDirectory = tiff + *reader.u32(tiff + 4, bigEndian);
    const std::optional<quint32> exifOffset =
        directoryValue(reader, firstDirectory, bigEndian, kExifDirectoryTag, false);
    if (!exifOffset) {
        return false;
    }
    const std::optional<quint32> focalLength =
        directoryValue(reader, tiff + *exifOffset, bigEndian, kFocalLength35mmTag, true);
    return focalLength && *focalLength > 0 && *focalLength < kUltraWideBelow;
}

} // namespace korvane
