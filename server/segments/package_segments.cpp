/*
 * Cuts a package file into hashed pieces that follow its ZIP structure. zipLayout finds the
 * entries through the central directory, entryRegions turns them into adjoining regions that cover
 * the whole file, and cutPackage splits long regions and hashes each piece. A layout that cannot
 * be followed is no error: it comes back as an absent value and the file is cut as one region.
 * Failed reads throw instead.
 */
#include "segments/package_segments.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace korvane::server {
namespace {

// A run of the package that becomes one or more segments of one kind.
struct PackageRegion
{
    // Half-open range of file offsets: begin belongs to the region, end does not.
    std::int64_t begin = 0;
    std::int64_t end = 0;
    QString kind;
};

struct ZipLocalEntry
{
    // Both offsets count from the start of the file. The first comes from the central directory,
    // the second is worked out from the lengths in the local header.
    std::int64_t headerOffset = 0;
    std::int64_t dataOffset = 0;
    QString name;
};

// Starts at the highest byte, so 50 4B 01 02 gives 0x02014b50. The caller makes sure that at +
// width lies within the bytes; a width above 4 would not fit the result.
std::uint32_t littleEndianAt(const QByteArray &bytes, qsizetype at, int width)
{
    std::uint32_t value = 0;
    for (int index = width - 1; index >= 0; --index) {
        value = (value << 8) | std::uint8_t(bytes[at + index]);
    }
    return value;
}

QByteArray readAt(QFile &file, std::int64_t offset, std::int64_t length)
{
    if (!file.seek(offset)) {
        throw std::runtime_error("the package cannot be read");
    }
    const QByteArray bytes = file.read(length);
    // A short read is an error, so callers can index up to the length they asked for.
    if (bytes.size() != length) {
        throw std::runtime_error("the package cannot be read");
    }
    return bytes;
}

QString bodyKind(const QString &entryName)
{
    static const char *const photoSuffixes[] = { ".jpg", ".jpeg", ".png", ".heic", ".heif", ".webp",
        ".tif", ".tiff" };
    for (const char *suffix : photoSuffixes) {
        if (entryName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            return QStringLiteral("photoBody");
        }
    }
    return QStringLiteral("otherBody");
}

// The entries named by the central directory, in file order, and where that directory
// starts; absent when the layout is not a plain (non-ZIP64) archive whose pieces line up.
std::optional<std::pair<std::vector<ZipLocalEntry>, std::int64_t>> zipLayout(
    QFile &file, std::int64_t size)
{
    constexpr std::int64_t endRecordBytes = 22;
    if (size < endRecordBytes) {
        return std::nullopt;
    }
    // The end record is 22 bytes plus a comment whose length is a 16-bit field, so it starts
    // within the last 65,557 bytes. A smaller file is read whole.
    const std::int64_t tailStart = std::max<std::int64_t>(0, size - (endRecordBytes + 0xFFFF));
    const QByteArray tail = readAt(file, tailStart, size - tailStart);
    const qsizetype endRecord = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The whole fixed record must be there before its fields are read below.
    if (endRecord < 0 || tail.size() - endRecord < endRecordBytes) {
        return std::nullopt;
    }
    const std::uint32_t entryCount = littleEndianAt(tail, endRecord + 10, 2);
    const std::int64_t directorySize = littleEndianAt(tail, endRecord + 12, 4);
    const std::int64_t directoryOffset = littleEndianAt(tail, endRecord + 16, 4);
    // All-ones fields say that the real values are in ZIP64 records, which are not followed here.
    // The directory must also end no later than the end record starts: with that record at 978, an
    // offset of 900 and a size of 78 just fit.
    if (entryCount == 0xFFFF || directoryOffset == 0xFFFFFFFF
        || directoryOffset + directorySize > tailStart + endRecord) {
        return std::nullopt;
    }
    const QByteArray directory = readAt(file, directoryOffset, directorySize);
    std::vector<ZipLocalEntry> entries;
    qsizetype at = 0;
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        // The 46 fixed bytes must be present before the three length fields inside them can be
        // read.
        if (directory.size() - at < 46 || littleEndianAt(directory, at, 4) != 0x02014b50) {
            return std::nullopt;
        }
        const qsizetype nameLength = littleEndianAt(directory, at + 28, 2);
        // Name, extra field and comment follow the fixed part, and their lengths lead to the next
        // record.
        const qsizetype recordLength = 46 + nameLength + littleEndianAt(directory, at + 30, 2)
            + littleEndianAt(directory, at + 32, 2);
        if (directory.size() - at < recordLength) {
            return std::nullopt;
        }
        ZipLocalEntry entry;
        entry.headerOffset = littleEndianAt(directory, at + 42, 4);
        entry.name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        if (entry.headerOffset + 30 > directoryOffset) {
            return std::nullopt;
        }
        const QByteArray header = readAt(file, entry.headerOffset, 30);
        if (littleEndianAt(header, 0, 4) != 0x04034b50) {
            return std::nullopt;
        }
        // The name and extra lengths are taken from the local header, since its extra field may
        // differ from the directory's. A header at 100 with an 8-byte name and no extra field puts
        // the data at 138.
        entry.dataOffset =
            entry.headerOffset + 30 + littleEndianAt(header, 26, 2) + littleEndianAt(header, 28, 2);
        entries.push_back(entry);
        at += recordLength;
    }
    // The directory may list entries in another order than the file holds them; the neighbour
    // checks here and in entryRegions need file order.
    std::sort(entries.begin(), entries.end(), [](const ZipLocalEntry &a, const ZipLocalEntry &b) {
        return a.headerOffset < b.headerOffset;
    });
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::int64_t next =
            index + 1 < entries.size() ? entries[index + 1].headerOffset : directoryOffset;
        // Data starting exactly at the next header is accepted: that entry has an empty body.
        if (entries[index].dataOffset > next
            || (index + 1 < entries.size() && next == entries[index].headerOffset)) {
            return std::nullopt; // overlapping or shared entries: no clean cut
        }
    }
    return std::make_pair(std::move(entries), directoryOffset);
}

// Needs the sorted, checked entries of zipLayout. One entry "a.jpg" at 0 with data at 35, a
// directory at 900 and a size of 1000 give [0, 35) zipMetadata, [35, 900) photoBody and [900,
// 1000) zipMetadata.
std::vector<PackageRegion> entryRegions(
    const std::vector<ZipLocalEntry> &entries, std::int64_t directoryOffset, std::int64_t size)
{
    std::vector<PackageRegion> regions;
    // Drops empty ranges, such as the one before a first entry at offset 0.
    auto add = [&regions](std::int64_t begin, std::int64_t end, QString kind) {
        if (end > begin) {
            regions.push_back({ begin, end, std::move(kind) });
        }
    };
    add(0, entries.empty() ? directoryOffset : entries.front().headerOffset,
        QStringLiteral("zipMetadata"));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::int64_t next =
            index + 1 < entries.size() ? entries[index + 1].headerOffset : directoryOffset;
        add(entries[index].headerOffset, entries[index].dataOffset, QStringLiteral("zipMetadata"));
        // The body runs up to the next header, so a data descriptor or stray bytes after the data
        // stay with it and no byte is lost.
        add(entries[index].dataOffset, next, bodyKind(entries[index].name));
    }
    // Takes in the end record and any archive comment too.
    add(directoryOffset, size, QStringLiteral("zipMetadata"));
    return regions;
}

std::int64_t pieceCount(const std::vector<PackageRegion> &regions)
{
    std::int64_t count = 0;
    for (const PackageRegion &region : regions) {
        // Rounds up for each region, because no piece crosses a region's border: 12 MiB counts as
        // 3 pieces, exactly 5 MiB as 1.
        count += (region.end - region.begin + kMaxSegmentBytes - 1) / kMaxSegmentBytes;
    }
    return count;
}

} // namespace

std::vector<PackageSegment> cutPackage(const QString &packageFile)
{
    QFile file(packageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the package cannot be read");
    }
    const std::int64_t size = file.size();
    if (size <= 0) {
        throw std::runtime_error("the package is empty");
    }
    std::vector<PackageRegion> regions;
    if (const auto layout = zipLayout(file, size)) {
        regions = entryRegions(layout->first, layout->second, size);
    }
    // Regions are empty only when there was no layout, as the file has at least one byte. The
    // count is checked before any piece is read and hashed.
    if (regions.empty() || pieceCount(regions) > kMaxSegmentCount) {
        regions = { { 0, size, QStringLiteral("otherBody") } };
    }
    std::vector<PackageSegment> segments;
    for (const PackageRegion &region : regions) {
        // Pieces come out in file order without gaps; a 12 MiB region gives 5, 5 and 2 MiB. Only
        // one piece is held in memory at a time.
        for (std::int64_t offset = region.begin; offset < region.end; offset += kMaxSegmentBytes) {
            const std::int64_t length = std::min(kMaxSegmentBytes, region.end - offset);
            const QByteArray bytes = readAt(file, offset, length);
            segments.push_back({ offset, length,
                QString::fromLatin1(
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                region.kind });
        }
    }
    return segments;
}

} // namespace korvane::server
