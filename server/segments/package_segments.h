#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane::server {

// One piece of a package file as the segmented storage keeps it.
struct PackageSegment
{
    std::int64_t offset = 0;
    std::int64_t byteLength = 0;
    QString sha256; // lower-case hexadecimal
    QString kind; // "zipMetadata", "photoBody" or "otherBody"
};

constexpr std::int64_t kMaxSegmentBytes = 5 * 1024 * 1024;
constexpr int kMaxSegmentCount = 4096;

// Cuts a package along its ZIP entries: each entry's local header, then its body (data and
// any data descriptor), then the central directory; a piece longer than 5 MiB is cut again.
// An entry's body bytes do not depend on where the entry sits, so a photo that did not change
// gives the same segment in every revision. A file whose ZIP layout cannot be followed, or that
// would need more than 4,096 pieces, is cut into plain 5 MiB pieces instead. Throws
// std::runtime_error when the file cannot be read or is empty.
std::vector<PackageSegment> cutPackage(const QString &packageFile);

} // namespace korvane::server
