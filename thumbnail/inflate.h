#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// Largest output inflateRaw agrees to make: the largest photo a package may hold.
inline constexpr size_t kInflateMaxOutput = 209715200;
// Most bytes one input byte can decode to: a 258-byte copy takes at least a 1-bit length code
// and a 1-bit distance code.
inline constexpr uint32_t kInflateMaxRatio = 1032;

// Canonical Huffman decoding table of one DEFLATE alphabet: the count of codes of each length
// and the symbols ordered by code length, then by value. `fast` resolves every code of up to
// kFastBits bits in one look-up; longer codes and bit strings that are no code take the
// bit-by-bit walk over `count`, which decides every failure.
struct HuffmanTable
{
    static constexpr int kMaxBits = 15; // longest code DEFLATE allows
    static constexpr int kMaxSymbols = 288; // literal/length alphabet with its two unused codes
    static constexpr int kFastBits = 11; // the literals of data that barely compress

    std::array<uint16_t, kMaxBits + 1> count{};
    std::array<uint16_t, kMaxSymbols> symbol{};
    // (symbol << 8) | code length, or 0 when the next kFastBits bits begin no short code. The
    // length sits in the low bits so that the entry itself is the shift that consumes the code.
    std::array<uint32_t, 1u << kFastBits> fast{};
};

// Fails on code lengths above 15 and on an over-subscribed set; an incomplete set is accepted.
bool buildHuffmanTable(std::span<const uint8_t> lengths, HuffmanTable &table);

// False when `compressedSize` bytes could not decode to `expectedSize` (0, above
// kInflateMaxOutput or above kInflateMaxRatio times the input).
bool inflateSizeIsPlausible(size_t compressedSize, size_t expectedSize);

// Decodes raw DEFLATE (RFC 1951, no zlib or gzip wrapper) into exactly `expectedSize` bytes.
// Anything else (more, less, damaged data, an expected size of 0, above kInflateMaxOutput or
// above kInflateMaxRatio times the input) returns false with `output` emptied. The output grows
// as the data produce it, so a false expected size costs no more than the data themselves.
bool inflateRaw(
    std::span<const uint8_t> compressed, size_t expectedSize, std::vector<uint8_t> &output);

// Hears how many bytes of the output are final, after each block.
class InflateProgress
{
public:
    virtual void produced(size_t byteCount) = 0;

protected:
    ~InflateProgress() = default;
};

// Like inflateRaw, into `output`, whose size is the expected size, set aside by the caller. The
// bytes `progress` has heard of are final and the inflater writes no byte below them again, so
// another thread may read them while it goes on. On false the output holds nothing sound.
bool inflateRawInto(
    std::span<const uint8_t> compressed, std::span<uint8_t> output, InflateProgress *progress);

} // namespace korvane
