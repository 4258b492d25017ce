/*
 * Assembles zip archives in memory from entry descriptions, in which sizes, checksum, names and
 * payload can each be made to disagree. The add methods only collect entries; build() then writes
 * the prefix, every local header with its payload, the central directory and the end record. The
 * byte vector and file outputs both go through build(). The little-endian helpers write every
 * number field and also serve tests that change finished archives.
 */
#include "support/zip_builder.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace korvane::testing {

// Low byte first, whatever the machine's own order: 0x1234 is appended as 34 12.
void putLe16(std::string &out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void putLe32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Overwrites in place without growing the string, so `offset` + 2 must not exceed its size.
void patchLe16(std::string &bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void patchLe32(std::string &bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string deflateRaw(const std::string &data, int level)
{
    z_stream stream{};
    // Negative window bits ask zlib for a bare DEFLATE stream without header and checksum, the
    // form that zip method 8 holds; 15 is the 32 KB window.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Room for the worst case, so that a single deflate call with Z_FINISH can reach the end of
    // the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Frees zlib's state before the result is looked at, so the throw below leaks nothing;
    // `total_out` stays readable in the struct.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.resize(stream.total_out);
    return out;
}

uint32_t crc32Of(const std::string &data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

ZipBuilder &ZipBuilder::add(ZipEntrySpec entry)
{
    m_entries.push_back(std::move(entry));
    return *this;
}

ZipBuilder &ZipBuilder::add(const std::string &name, const std::string &data, uint16_t method)
{
    ZipEntrySpec entry;
    entry.name = name;
    entry.data = data;
    entry.method = method;
    return add(std::move(entry));
}

// The name is written as given, so the trailing slash by which zip marks a folder has to come from
// the caller.
ZipBuilder &ZipBuilder::addDirectory(const std::string &name)
{
    ZipEntrySpec entry;
    entry.name = name;
    entry.method = 0;
    entry.externalAttributes = 0x10; // MS-DOS directory attribute
    return add(std::move(entry));
}

// Zip keeps a link's target as the entry's content. Host 3 tells readers to take the high 16 bits
// of the attributes as a Unix mode.
ZipBuilder &ZipBuilder::addSymlink(const std::string &name, const std::string &target)
{
    ZipEntrySpec entry;
    entry.name = name;
    entry.data = target;
    entry.method = 0;
    entry.madeByHost = 3;
    // Octal 0120777 is 0xA1FF, which gives 0xA1FF0000 after the shift.
    entry.externalAttributes = 0120777u << 16; // S_IFLNK | 0777
    return add(std::move(entry));
}

ZipBuilder &ZipBuilder::setComment(std::string comment)
{
    m_comment = std::move(comment);
    return *this;
}

ZipBuilder &ZipBuilder::setPrefix(std::string prefix)
{
    m_prefix = std::move(prefix);
    return *this;
}

std::string ZipBuilder::build() const
{
    std::string out = m_prefix;
    // Filled alongside the local entries, because the directory repeats their values but has to
    // follow the last of them.
    std::string central;
    for (const ZipEntrySpec &entry : m_entries) {
        std::string payload;
        // A raw payload wins over the method, so an entry can claim deflate and hold bytes that
        // are none.
        if (entry.rawPayload) {
            payload = *entry.rawPayload;
        } else if (entry.method == 8) {
            payload = deflateRaw(entry.data);
        } else {
            payload = entry.data;
        }
        // The checksum covers the uncompressed content, not the payload. Declared values replace
        // only the header fields; the payload is written whole.
        const uint32_t crc = entry.declaredCrc.value_or(crc32Of(entry.data));
        const uint32_t compressed =
            entry.declaredCompressedSize.value_or(static_cast<uint32_t>(payload.size()));
        const uint32_t uncompressed =
            entry.declaredUncompressedSize.value_or(static_cast<uint32_t>(entry.data.size()));
        const std::string localName = entry.localName.value_or(entry.name);
        // Taken before the header is written and counted from the start of the output: after a
        // 100-byte prefix the first entry's offset is 100.
        const uint32_t localOffset = static_cast<uint32_t>(out.size());

        // Written low byte first, this signature reads "PK", 3, 4 in the file.
        putLe32(out, 0x04034b50);
        putLe16(out, 20);
        putLe16(out, entry.flags);
        putLe16(out, entry.method);
        putLe16(out, entry.modTime);
        putLe16(out, entry.modDate);
        putLe32(out, crc);
        putLe32(out, compressed);
        putLe32(out, uncompressed);
        putLe16(out, static_cast<uint16_t>(localName.size()));
        putLe16(out, static_cast<uint16_t>(entry.localExtra.size()));
        out += localName;
        out += entry.localExtra;
        out += payload;

        putLe32(central, 0x02014b50);
        // Host in the high byte, format version 2.0 in the low one: for Unix (3 << 8) | 20 =
        // 0x0314.
        putLe16(central, static_cast<uint16_t>((entry.madeByHost << 8) | 20));
        putLe16(central, 20);
        putLe16(central, entry.flags);
        putLe16(central, entry.method);
        putLe16(central, entry.modTime);
        putLe16(central, entry.modDate);
        putLe32(central, crc);
        putLe32(central, compressed);
        putLe32(central, uncompressed);
        putLe16(central, static_cast<uint16_t>(entry.name.size()));
        putLe16(central, static_cast<uint16_t>(entry.centralExtra.size()));
        putLe16(central, 0); // comment length
        putLe16(central, 0); // disk number
        putLe16(central, 0); // internal attributes
        putLe32(central, entry.externalAttributes);
        putLe32(central, localOffset);
        // The directory carries `name` even when the local header got another one.
        central += entry.name;
        central += entry.centralExtra;
    }
    // Has to be read before the directory is appended, as it marks where the directory starts.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    putLe32(out, 0x06054b50);
    putLe16(out, 0);
    putLe16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same
    // here. Each field holds 65,535 at most.
    putLe16(out, static_cast<uint16_t>(m_entries.size()));
    putLe16(out, static_cast<uint16_t>(m_entries.size()));
    putLe32(out, static_cast<uint32_t>(central.size()));
    putLe32(out, centralOffset);
    putLe16(out, static_cast<uint16_t>(m_comment.size()));
    out += m_comment;
    return out;
}

std::vector<uint8_t> ZipBuilder::buildBytes() const
{
    const std::string bytes = build();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ZipBuilder::writeTo(const std::string &path) const
{
    // An existing file is replaced. If it can't be opened, the write does nothing and the result
    // is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = build();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace korvane::testing
