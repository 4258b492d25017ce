#pragma once

#include "package_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The two entries of a package the thumbnail needs, found in the central directory.
enum class PackageEntryRule {
    Photo, // the first capture photo, by isThumbnailPhotoName
    Manifest, // exactly "manifest.json"
};

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;

struct PackageEntry
{
    uint64_t localHeaderOffset = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t method = 0; // kMethodStored or kMethodDeflate
    std::string name; // the bytes as stored in the central directory

    bool operator==(const PackageEntry &) const = default;
};

// Size limits of the entries GetThumbnail reads.
inline constexpr uint32_t kPhotoMaxCompressed = 210763776; // 201 MiB
inline constexpr uint32_t kPhotoMaxUncompressed = 209715200; // 200 MiB
inline constexpr uint32_t kManifestMaxCompressed = 17039360; // 16.25 MiB
inline constexpr uint32_t kManifestMaxUncompressed = 16777216; // 16 MiB

// Finds the first central-directory entry that passes the rule and the size limits.
// InvalidPackage for a damaged archive, EntryNotFound for a sound one without such an entry,
// or the source's own failure.
HResult findPackageEntry(PackageSource &source, PackageEntryRule rule, uint32_t maxCompressed,
    uint32_t maxUncompressed, PackageEntry &entry);

// Reads one found entry's data through its local header as they are stored: compressed when
// its method is DEFLATE.
HResult readPackageEntryData(
    PackageSource &source, const PackageEntry &entry, std::vector<uint8_t> &data);

// Reads one found entry through its local header and decompresses it whole.
HResult readPackageEntry(
    PackageSource &source, const PackageEntry &entry, std::vector<uint8_t> &content);

bool isThumbnailPhotoName(std::string_view name);

} // namespace korvane
