#include "package_archive.h"

#include "inflate.h"

#include <algorithm>
#include <array>

// Format notes (ZIP application note, only what a package needs):
// - The end of central directory record (22 bytes plus a comment of up to 65,535 bytes) closes
//   the file; it gives the central directory's entry count, size and offset.
// - Each central directory header (46 bytes, then name, extra field, comment) holds the sizes,
//   the method, the flags and the offset of the entry's local header. Sizes are trusted only
//   from here: entries written with data descriptors carry zeros in their local headers.
// - A local header (30 bytes, then name and extra field) precedes the entry data; its extra
//   field may differ in length from the central one.
// - ZIP64 and multi-disk archives are refused, encrypted entries passed over.

namespace korvane {
namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kMaxTail = kEndRecordSize + 65535; // the end record and the largest comment
constexpr uint64_t kMaxPackageSize = 1073741824; // 1 GiB
constexpr uint16_t kMaxEntries = 501; // the manifest and 500 captures
constexpr uint32_t kMaxCentralDirectory = 16777216; // 16 MiB
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr std::string_view kManifestName = "manifest.json";

uint16_t le16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t le32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

bool passesRule(PackageEntryRule rule, std::string_view name)
{
    return rule == PackageEntryRule::Photo ? isThumbnailPhotoName(name) : name == kManifestName;
}

// Whether `count` bytes at `offset` are all inside a stream of `streamSize` bytes. A claim that
// fails this gives the result the read itself would give: a short read.
bool liesInStream(uint64_t offset, uint64_t count, uint64_t streamSize)
{
    return offset <= streamSize && count <= streamSize - offset;
}

struct CentralDirectory
{
    uint16_t entryCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

HResult locateCentralDirectory(PackageSource &source, CentralDirectory &directory)
{
    uint64_t streamSize = 0;
    HResult result = source.size(streamSize);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    if (streamSize < kEndRecordSize || streamSize > kMaxPackageSize) {
        return thumbnail_result::InvalidPackage;
    }
    const uint32_t tailSize = static_cast<uint32_t>(std::min<uint64_t>(streamSize, kMaxTail));
    std::vector<uint8_t> tail(tailSize);
    result = readStreamAt(source, streamSize - tailSize, tailSize, tail.data());
    if (thumbnail_result::failed(result)) {
        return result;
    }

    // The first signature from the end wins; a stray one inside a comment is not second-guessed.
    const uint8_t *record = nullptr;
    for (uint64_t position = tailSize - kEndRecordSize + 1; position-- > 0;) {
        if (le32(tail.data() + position) == kEndRecordSignature) {
            record = tail.data() + position;
            break;
        }
    }
    if (record == nullptr) {
        return thumbnail_result::InvalidPackage;
    }
    const uint16_t thisDisk = le16(record + 4);
    const uint16_t directoryDisk = le16(record + 6);
    const uint16_t entriesOnDisk = le16(record + 8);
    directory.entryCount = le16(record + 10);
    directory.size = le32(record + 12);
    directory.offset = le32(record + 16);
    if (thisDisk != 0 || directoryDisk != 0 || entriesOnDisk != directory.entryCount
        || directory.entryCount < 1 || directory.entryCount > kMaxEntries || directory.size < 1
        || directory.size > kMaxCentralDirectory || directory.offset == kZip64Marker
        || uint64_t{ directory.offset } + directory.size > streamSize) {
        return thumbnail_result::InvalidPackage;
    }
    return thumbnail_result::Ok;
}

} // namespace

bool isThumbnailPhotoName(std::string_view name)
{
    if (name.empty() || name.front() == '/') {
        return false;
    }
    if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos
        || name.find("../") != std::string_view::npos
        || name.find("./") != std::string_view::npos) {
        return false;
    }
    std::string lower(name);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    constexpr std::string_view prefix = "captures/";
    if (lower.size() < 10 || !lower.starts_with(prefix)) {
        return false;
    }
    const size_t slash = lower.find('/', prefix.size());
    if (slash == std::string::npos) {
        return false;
    }
    const std::string_view rest = std::string_view(lower).substr(slash + 1);
    return rest == "source.jpg" || rest == "source.jpeg" || rest == "source.png"
        || rest == "source.webp";
}

HResult findPackageEntry(PackageSource &source, PackageEntryRule rule, uint32_t maxCompressed,
    uint32_t maxUncompressed, PackageEntry &entry)
{
    CentralDirectory directory;
    HResult result = locateCentralDirectory(source, directory);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    std::vector<uint8_t> headers(directory.size);
    result = readStreamAt(source, directory.offset, directory.size, headers.data());
    if (thumbnail_result::failed(result)) {
        return result;
    }

    uint64_t position = 0;
    for (uint16_t index = 0; index < directory.entryCount; ++index) {
        if (headers.size() - position < kCentralHeaderSize) {
            return thumbnail_result::InvalidPackage;
        }
        const uint8_t *header = headers.data() + position;
        const uint16_t nameLength = le16(header + 28);
        const uint64_t headerLength =
            uint64_t{ kCentralHeaderSize } + nameLength + le16(header + 30) + le16(header + 32);
        if (le32(header) != kCentralHeaderSignature || nameLength < 1
            || headerLength > headers.size() - position) {
            return thumbnail_result::InvalidPackage;
        }
        position += headerLength;

        const std::string_view name(
            reinterpret_cast<const char *>(header + kCentralHeaderSize), nameLength);
        const uint16_t flags = le16(header + 8);
        const uint16_t method = le16(header + 10);
        const uint32_t compressedSize = le32(header + 20);
        const uint32_t uncompressedSize = le32(header + 24);
        const uint32_t localOffset = le32(header + 42);
        const bool accepted = passesRule(rule, name) && (flags & kEncryptedFlag) == 0
            && (method == kMethodStored || method == kMethodDeflate) && compressedSize >= 1
            && compressedSize <= maxCompressed
            && (method != kMethodStored || compressedSize == uncompressedSize)
            && uncompressedSize >= 1 && uncompressedSize <= maxUncompressed
            && localOffset != kZip64Marker;
        if (accepted) {
            entry.localHeaderOffset = localOffset;
            entry.compressedSize = compressedSize;
            entry.uncompressedSize = uncompressedSize;
            entry.method = method;
            entry.name.assign(name);
            return thumbnail_result::Ok;
        }
    }
    return thumbnail_result::EntryNotFound;
}

HResult readPackageEntryData(
    PackageSource &source, const PackageEntry &entry, std::vector<uint8_t> &data)
{
    data.clear();
    // The directory's offset and sizes are claims: every part of the entry must lie inside the
    // stream before a buffer is made for it.
    uint64_t streamSize = 0;
    HResult result = source.size(streamSize);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    std::array<uint8_t, kLocalHeaderSize> header{};
    result = readStreamAt(source, entry.localHeaderOffset, kLocalHeaderSize, header.data());
    if (thumbnail_result::failed(result)) {
        return result;
    }
    const uint16_t nameLength = le16(header.data() + 26);
    if (le32(header.data()) != kLocalHeaderSignature
        || (le16(header.data() + 6) & kEncryptedFlag) != 0
        || le16(header.data() + 8) != entry.method || nameLength < 1
        || nameLength != entry.name.size()) {
        return thumbnail_result::InvalidPackage;
    }
    if (!liesInStream(entry.localHeaderOffset + kLocalHeaderSize, nameLength, streamSize)) {
        return thumbnail_result::ReadFault;
    }
    std::string localName(nameLength, '\0');
    result = readStreamAt(source, entry.localHeaderOffset + kLocalHeaderSize, nameLength,
        reinterpret_cast<uint8_t *>(localName.data()));
    if (thumbnail_result::failed(result)) {
        return result;
    }
    if (localName != entry.name) {
        return thumbnail_result::InvalidPackage;
    }

    const uint64_t dataOffset =
        entry.localHeaderOffset + kLocalHeaderSize + nameLength + le16(header.data() + 28);
    if (!liesInStream(dataOffset, entry.compressedSize, streamSize)) {
        return thumbnail_result::ReadFault;
    }
    std::vector<uint8_t> compressed(entry.compressedSize);
    result = readStreamAt(source, dataOffset, entry.compressedSize, compressed.data());
    if (thumbnail_result::failed(result)) {
        return result;
    }
    data = std::move(compressed);
    return thumbnail_result::Ok;
}

HResult readPackageEntry(
    PackageSource &source, const PackageEntry &entry, std::vector<uint8_t> &content)
{
    content.clear();
    std::vector<uint8_t> compressed;
    const HResult result = readPackageEntryData(source, entry, compressed);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    if (entry.method == kMethodStored) {
        content = std::move(compressed);
        return thumbnail_result::Ok;
    }
    if (!inflateRaw(compressed, entry.uncompressedSize, content)) {
        return thumbnail_result::InvalidPackage;
    }
    return thumbnail_result::Ok;
}

} // namespace korvane
