/*
 * Serves package reads from a span in memory and turns any source's short read into a failure.
 */
#include "package_source.h"

#include <algorithm>
#include <cstring>

namespace korvane {

HResult MemoryPackageSource::size(uint64_t &byteCount)
{
    byteCount = m_bytes.size();
    return thumbnail_result::Ok;
}

HResult MemoryPackageSource::readAt(
    uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead)
{
    byteCountRead = 0;
    // An offset at or past the end succeeds with zero bytes; returning here also keeps the
    // subtraction below from wrapping.
    if (offset >= m_bytes.size()) {
        return thumbnail_result::Ok;
    }
    const uint64_t available = m_bytes.size() - offset;
    // Compared in 64 bits, so the result never exceeds `count` and narrows without loss: 10 bytes,
    // offset 8, count 4 gives 2.
    byteCountRead = static_cast<uint32_t>(std::min<uint64_t>(available, count));
    std::memcpy(buffer, m_bytes.data() + offset, byteCountRead);
    return thumbnail_result::Ok;
}

HResult readStreamAt(PackageSource &source, uint64_t offset, uint32_t count, uint8_t *buffer)
{
    uint32_t byteCountRead = 0;
    const HResult result = source.readAt(offset, buffer, count, byteCountRead);
    if (thumbnail_result::failed(result)) {
        return result;
    }
    return byteCountRead == count ? thumbnail_result::Ok : thumbnail_result::ReadFault;
}

} // namespace korvane
