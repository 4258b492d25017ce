#pragma once

#include "thumbnail/package_source.h"

#include <windows.h>

#include <objidl.h>

namespace korvane {

// The shell's IStream as a package source. Borrows the stream: the provider holds it.
class StreamPackageSource final : public PackageSource
{
public:
    explicit StreamPackageSource(IStream *stream)
        : m_stream(stream)
    {
    }

    HResult size(uint64_t &byteCount) override;
    HResult readAt(
        uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead) override;

private:
    IStream *m_stream;
};

} // namespace korvane
