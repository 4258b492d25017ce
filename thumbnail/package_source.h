#pragma once

#include "thumbnail_result.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

// Random access to the bytes of a package file. On Windows it wraps the shell's IStream;
// tests and the fuzz target read from memory. Every read names its absolute offset, so
// readers never depend on a current position.
class PackageSource
{
public:
    virtual ~PackageSource() = default;

    virtual HResult size(uint64_t &byteCount) = 0;
    // Reads up to `count` bytes at `offset`; `byteCountRead` tells how many arrived.
    virtual HResult readAt(
        uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead) = 0;
};

class MemoryPackageSource final : public PackageSource
{
public:
    explicit MemoryPackageSource(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    HResult size(uint64_t &byteCount) override;
    HResult readAt(
        uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead) override;

private:
    std::span<const uint8_t> m_bytes;
};

// Reads exactly `count` bytes at `offset`: the source's own failure is passed on, and a short
// read is STG_E_READFAULT.
HResult readStreamAt(PackageSource &source, uint64_t offset, uint32_t count, uint8_t *buffer);

} // namespace korvane
