/*
 * Serves package reads from the shell's stream; each readAt seeks and then reads, so it moves the
 * position that other users of that stream share.
 */
#include "stream_package_source.h"

namespace korvane {

HResult StreamPackageSource::size(uint64_t &byteCount)
{
    STATSTG statistics{};
    // STATFLAG_NONAME leaves the name out, so no string has to be freed with CoTaskMemFree.
    const HRESULT result = m_stream->Stat(&statistics, STATFLAG_NONAME);
    if (FAILED(result)) {
        return result;
    }
    byteCount = statistics.cbSize.QuadPart;
    return S_OK;
}

HResult StreamPackageSource::readAt(
    uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead)
{
    byteCountRead = 0;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset); // offsets stay below the 1 GiB package limit
    HRESULT result = m_stream->Seek(position, STREAM_SEEK_SET, nullptr);
    if (FAILED(result)) {
        return result;
    }
    ULONG read = 0;
    result = m_stream->Read(buffer, count, &read);
    byteCountRead = read;
    return result;
}

} // namespace korvane
