#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// Crafts zip archives byte by byte, including malformed ones, for the readers' tests.
// Plain C++ and zlib only, so the stand-alone thumbnail tests can use it too.
struct ZipEntrySpec
{
    std::string name;
    std::string data; // uncompressed content
    uint16_t method = 8; // 0 stored, 8 deflate; others store `rawPayload`
    std::optional<std::string> rawPayload; // bytes written as the compressed data as-is
    uint16_t flags = 0; // bit 0: encrypted
    uint8_t madeByHost = 0; // 0 MS-DOS, 3 Unix
    uint32_t externalAttributes = 0; // for Unix, the mode in the high 16 bits
    std::optional<std::string> localName; // a local header name other than `name`
    std::optional<uint32_t> declaredUncompressedSize;
    std::optional<uint32_t> declaredCompressedSize;
    std::optional<uint32_t> declaredCrc;
    uint16_t modTime = 0;
    uint16_t modDate = 0x21; // 1980-01-01
    std::string localExtra;
    std::string centralExtra;
};

class ZipBuilder
{
public:
    ZipBuilder &add(ZipEntrySpec entry);
    ZipBuilder &add(const std::string &name, const std::string &data, uint16_t method = 8);
    ZipBuilder &addDirectory(const std::string &name);
    ZipBuilder &addSymlink(const std::string &name, const std::string &target);
    ZipBuilder &setComment(std::string comment);
    // Bytes put before the first local header (a self-extractor stub, say).
    ZipBuilder &setPrefix(std::string prefix);

    std::string build() const;
    std::vector<uint8_t> buildBytes() const;
    bool writeTo(const std::string &path) const;

private:
    std::vector<ZipEntrySpec> m_entries;
    std::string m_comment;
    std::string m_prefix;
};

// Raw DEFLATE (no zlib header) of `data`, at the given level.
std::string deflateRaw(const std::string &data, int level = 6);
uint32_t crc32Of(const std::string &data);

// Little-endian writers, for tests that patch archives by hand.
void putLe16(std::string &out, uint16_t value);
void putLe32(std::string &out, uint32_t value);
void patchLe16(std::string &bytes, size_t offset, uint16_t value);
void patchLe32(std::string &bytes, size_t offset, uint32_t value);

} // namespace korvane::testing
