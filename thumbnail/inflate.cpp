#include "inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Format notes (RFC 1951):
// - Bits are read from the least significant bit of each byte first; Huffman codes are stored
//   most significant bit first within that order, so a code is built one bit at a time.
// - A block starts with 1 bit "final" and 2 bits type: 0 stored, 1 fixed codes, 2 dynamic codes.
// - A stored block skips to the next byte and carries LEN and its one's complement NLEN.
// - Length symbols 257..285 and distance symbols 0..29 carry extra bits; 286, 287, 30 and 31
//   exist in the fixed code but must never appear in data.
// - The expected output size comes from the archive's directory and bounds everything: no
//   byte is ever written past it and the data must end exactly on it. It is only a claim,
//   though: the output is set aside up front only up to twice the input (a photo barely
//   compresses, so it is then never moved) and beyond that grows with what the data really
//   produce.
// - The densest data are 258-byte copies of 1-bit length and distance codes: 2 bits for 258
//   bytes, so no input byte decodes to more than 1,032 bytes.

namespace korvane {
namespace {

constexpr int kMaxLiteralLengthCodes = 286; // HLIT + 257 above this is damaged data
constexpr int kMaxDistanceCodes = 30; // symbols 30 and 31 are invalid in data
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;
// The output's first size when the input is smaller: a few steps of doubling reach any
// ordinary manifest, and a stream that decodes to little costs little.
constexpr size_t kInitialOutput = 65536;
// Output room the fast loop keeps ahead of itself: the longest copy, and the 8 bytes a copy
// in words may write past its end (written over by what follows).
constexpr size_t kFastRoom = 258 + 8;
// Input the fast loop keeps ahead of itself: its refill loads 8 bytes at once.
constexpr size_t kFastInput = 8;

constexpr std::array<uint16_t, 29> kLengthBase = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23,
    27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::array<uint8_t, 29> kLengthExtra = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
constexpr std::array<uint16_t, 30> kDistanceBase = { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65,
    97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385,
    24577 };
constexpr std::array<uint8_t, 30> kDistanceExtra = { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };
// Each byte with its bits in the opposite order: codes are stored most significant bit first.
constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> reversed{};
    for (int value = 0; value < 256; ++value) {
        for (int bit = 0; bit < 8; ++bit) {
            reversed[value] |= static_cast<uint8_t>(((value >> bit) & 1) << (7 - bit));
        }
    }
    return reversed;
}();
constexpr std::array<uint8_t, kCodeLengthCodes> kCodeLengthOrder = { 16, 17, 18, 0, 8, 7, 9, 6, 10,
    5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };

// The code at the start of `bits` (least significant bit first), by a walk over the count of
// codes of each length, one bit at a time: for codes longer than the look-up table holds and
// near the end of the input. False when none of the set's codes begins within 15 bits.
bool decodeLongCode(const HuffmanTable &table, uint64_t bits, int &symbol, int &length)
{
    int code = 0;
    int first = 0;
    int index = 0;
    for (length = 1; length <= HuffmanTable::kMaxBits; ++length) {
        code |= static_cast<int>(bits & 1);
        bits >>= 1;
        const int count = table.count[length];
        if (code - count < first) {
            symbol = table.symbol[index + (code - first)];
            return true;
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return false;
}

class Inflater
{
public:
    // Into a vector that grows with what the data produce.
    Inflater(std::span<const uint8_t> input, size_t expectedSize, std::vector<uint8_t> &output)
        : m_input(input)
        , m_expected(expectedSize)
        , m_grown(&output)
    {
    }
    // Into a buffer of exactly the expected size, telling `progress` how far it has got.
    Inflater(std::span<const uint8_t> input, std::span<uint8_t> output, InflateProgress *progress)
        : m_input(input)
        , m_expected(output.size())
        , m_out(output.data())
        , m_room(output.size())
        , m_progress(progress)
    {
    }

    bool run();

private:
    bool bits(int count, uint32_t &value);
    void refill();
    void makeRoom(size_t count);
    bool decode(const HuffmanTable &table, int &symbol);
    bool decodeSlowly(const HuffmanTable &table, int &symbol);
    bool stored();
    enum class FastEnd { EndOfBlock, Damaged, NeedsCare };
    FastEnd fastCodes(const HuffmanTable &literalLength, const HuffmanTable &distance);
    bool careful(const HuffmanTable &literalLength, const HuffmanTable &distance, bool &ended);
    bool codes(const HuffmanTable &literalLength, const HuffmanTable &distance);
    bool fixed();
    bool dynamic();

    std::span<const uint8_t> m_input;
    size_t m_inputPos = 0;
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    size_t m_expected;
    size_t m_produced = 0;
    uint8_t *m_out = nullptr;
    size_t m_room = 0; // bytes m_out can hold
    std::vector<uint8_t> *m_grown = nullptr; // holds m_out when the output grows
    InflateProgress *m_progress = nullptr;
};

// Tops the bit buffer up with whole input bytes, as far as the input goes: eight bytes in one
// load while eight remain, of which it keeps the whole bytes that fit. Bits above m_bitCount
// are always zero.
void Inflater::refill()
{
    if (std::endian::native == std::endian::little && m_bitCount <= 56
        && m_input.size() - m_inputPos >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, m_input.data() + m_inputPos, 8);
        const int taken = (63 - m_bitCount) >> 3;
        m_bitBuffer |= word << m_bitCount;
        m_inputPos += static_cast<size_t>(taken);
        m_bitCount += 8 * taken;
        m_bitBuffer &= (uint64_t{ 1 } << m_bitCount) - 1;
        return;
    }
    while (m_bitCount <= 56 && m_inputPos < m_input.size()) {
        m_bitBuffer |= static_cast<uint64_t>(m_input[m_inputPos++]) << m_bitCount;
        m_bitCount += 8;
    }
}

bool Inflater::bits(int count, uint32_t &value)
{
    if (m_bitCount < count) {
        refill();
        if (m_bitCount < count) {
            return false; // ran out of input
        }
    }
    value = static_cast<uint32_t>(m_bitBuffer & ((uint64_t{ 1 } << count) - 1));
    m_bitBuffer >>= count;
    m_bitCount -= count;
    return true;
}

// Grows the output to hold `count` more bytes, at least doubling it but never past the expected
// size, which the callers have already checked `count` against. A fixed buffer holds the
// expected size already.
void Inflater::makeRoom(size_t count)
{
    const size_t needed = m_produced + count;
    if (needed <= m_room || m_grown == nullptr) {
        return;
    }
    const size_t grown = std::min(std::max({ needed, 2 * m_room, kInitialOutput }), m_expected);
    m_grown->reserve(grown); // exactly: resize alone may round the capacity up past the bound
    m_grown->resize(grown);
    m_out = m_grown->data();
    m_room = grown;
}

bool Inflater::decodeSlowly(const HuffmanTable &table, int &symbol)
{
    if (m_bitCount < HuffmanTable::kMaxBits) {
        refill();
    }
    // Bits past the end of the input read as zeros: a code that needs them means the input
    // ran out.
    int length = 0;
    if (!decodeLongCode(table, m_bitBuffer, symbol, length) || length > m_bitCount) {
        return false;
    }
    m_bitBuffer >>= length;
    m_bitCount -= length;
    return true;
}

bool Inflater::decode(const HuffmanTable &table, int &symbol)
{
    if (m_bitCount < HuffmanTable::kFastBits) {
        refill();
    }
    if (m_bitCount >= HuffmanTable::kFastBits) {
        const uint32_t entry = table.fast[m_bitBuffer & ((1u << HuffmanTable::kFastBits) - 1)];
        if (entry != 0) {
            const int length = static_cast<int>(entry & 0xFF);
            symbol = static_cast<int>(entry >> 8);
            m_bitBuffer >>= length;
            m_bitCount -= length;
            return true;
        }
    }
    return decodeSlowly(table, symbol);
}

bool Inflater::stored()
{
    // Drop the rest of the current byte; the bit buffer then holds whole bytes only.
    const int partial = m_bitCount % 8;
    m_bitBuffer >>= partial;
    m_bitCount -= partial;
    uint32_t length = 0;
    uint32_t complement = 0;
    if (!bits(16, length) || !bits(16, complement)) {
        return false;
    }
    if ((length ^ 0xFFFF) != complement || length > m_expected - m_produced) {
        return false;
    }
    makeRoom(length);
    while (length > 0 && m_bitCount >= 8) {
        m_out[m_produced++] = static_cast<uint8_t>(m_bitBuffer & 0xFF);
        m_bitBuffer >>= 8;
        m_bitCount -= 8;
        --length;
    }
    if (length > m_input.size() - m_inputPos) {
        return false;
    }
    if (length > 0) { // an empty block may come before any output exists
        std::memcpy(m_out + m_produced, m_input.data() + m_inputPos, length);
    }
    m_inputPos += length;
    m_produced += length;
    return true;
}

// Decodes symbols while at least kFastInput bytes of input and kFastRoom bytes of output room
// are left, with the bit buffer and positions in locals. Each round tops the buffer up to at
// least 56 bits in one load, enough for three literals or for a whole length and distance
// with their extra bits, so no step inside a round checks the input. The state goes back to
// the members with the bits above the count cleared, as refill expects.
Inflater::FastEnd Inflater::fastCodes(
    const HuffmanTable &literalLength, const HuffmanTable &distance)
{
    if (std::endian::native != std::endian::little || m_input.size() - m_inputPos < kFastInput
        || m_room - m_produced < kFastRoom || m_bitCount > 63) {
        return FastEnd::NeedsCare;
    }
    constexpr uint64_t kFastMask = (uint64_t{ 1 } << HuffmanTable::kFastBits) - 1;
    const uint8_t *in = m_input.data() + m_inputPos;
    const uint8_t *const inLast = m_input.data() + m_input.size() - kFastInput;
    uint8_t *const out = m_out;
    const size_t outLast = m_room - kFastRoom;
    size_t produced = m_produced;
    uint64_t buffer = m_bitBuffer;
    int count = m_bitCount;
    FastEnd end = FastEnd::NeedsCare;

    const auto consume = [&](int length) {
        buffer >>= length;
        count -= length;
    };
    // The symbol at the start of the buffer, consumed; false when no code begins there.
    const auto next = [&](const HuffmanTable &table, int &symbol) {
        const uint32_t entry = table.fast[buffer & kFastMask];
        if (entry != 0) {
            symbol = static_cast<int>(entry >> 8);
            consume(static_cast<int>(entry & 0xFF));
            return true;
        }
        int length = 0;
        if (!decodeLongCode(table, buffer, symbol, length)) {
            return false;
        }
        consume(length);
        return true;
    };
    // A literal straight from the look-up table, or false leaving the buffer as it was.
    const auto shortLiteral = [&] {
        const uint32_t entry = literalLength.fast[buffer & kFastMask];
        if (entry == 0 || entry >= (256u << 8)) {
            return false;
        }
        out[produced++] = static_cast<uint8_t>(entry >> 8);
        consume(static_cast<int>(entry & 0xFF));
        return true;
    };

    while (in <= inLast && produced <= outLast) {
        uint64_t word = 0;
        std::memcpy(&word, in, 8);
        buffer |= word << count;
        in += (63 - count) >> 3;
        count |= 56;

        int symbol = 0;
        if (!next(literalLength, symbol)) {
            end = FastEnd::Damaged;
            break;
        }
        if (symbol < 256) {
            out[produced++] = static_cast<uint8_t>(symbol);
            // At least 41 bits are left: two more short literals fit.
            if (shortLiteral()) {
                shortLiteral();
            }
            continue;
        }
        if (symbol == kEndOfBlock) {
            end = FastEnd::EndOfBlock;
            break;
        }
        symbol -= 257;
        if (symbol >= static_cast<int>(kLengthBase.size())) {
            end = FastEnd::Damaged; // 286 and 287
            break;
        }
        // At most 15 bits are used: the length's extra bits, the distance code and its extra
        // bits take at most 33 of the 41 left.
        const int lengthExtra = kLengthExtra[symbol];
        const size_t length = kLengthBase[symbol]
            + static_cast<size_t>(buffer & ((uint64_t{ 1 } << lengthExtra) - 1));
        consume(lengthExtra);
        if (!next(distance, symbol) || symbol >= kMaxDistanceCodes) {
            end = FastEnd::Damaged;
            break;
        }
        const int distanceExtra = kDistanceExtra[symbol];
        const size_t distanceBack = kDistanceBase[symbol]
            + static_cast<size_t>(buffer & ((uint64_t{ 1 } << distanceExtra) - 1));
        consume(distanceExtra);
        if (distanceBack > produced) {
            end = FastEnd::Damaged;
            break;
        }
        // The room check above keeps `length` within the expected size, and words written
        // past it within the output.
        uint8_t *target = out + produced;
        const uint8_t *source = target - distanceBack;
        if (distanceBack >= 8) {
            // Each word's source lies at least 8 bytes back, so it is written already.
            for (size_t i = 0; i < length; i += 8) {
                std::memcpy(target + i, source + i, 8);
            }
        } else if (distanceBack == 1) {
            std::memset(target, *source, length);
        } else {
            for (size_t i = 0; i < length; ++i) {
                target[i] = source[i]; // overlapping copy repeats the recent bytes
            }
        }
        produced += length;
    }

    m_inputPos = static_cast<size_t>(in - m_input.data());
    m_bitBuffer = buffer & ((uint64_t{ 1 } << count) - 1);
    m_bitCount = count;
    m_produced = produced;
    return end;
}

// Decodes one symbol with every check made as it goes: near the end of the input or of the
// expected output, and for what the fast loop would not decide.
bool Inflater::careful(const HuffmanTable &literalLength, const HuffmanTable &distance, bool &ended)
{
    int symbol = 0;
    if (!decode(literalLength, symbol)) {
        return false;
    }
    if (symbol < 256) {
        if (m_produced == m_room) {
            if (m_produced == m_expected) {
                return false;
            }
            makeRoom(1);
        }
        m_out[m_produced++] = static_cast<uint8_t>(symbol);
        return true;
    }
    if (symbol == kEndOfBlock) {
        ended = true;
        return true;
    }
    symbol -= 257;
    if (symbol >= static_cast<int>(kLengthBase.size())) {
        return false; // 286 and 287
    }
    uint32_t extra = 0;
    if (!bits(kLengthExtra[symbol], extra)) {
        return false;
    }
    const size_t length = kLengthBase[symbol] + extra;
    if (!decode(distance, symbol)) {
        return false;
    }
    if (symbol >= kMaxDistanceCodes) {
        return false;
    }
    if (!bits(kDistanceExtra[symbol], extra)) {
        return false;
    }
    const size_t distanceBack = kDistanceBase[symbol] + extra;
    if (distanceBack > m_produced || length > m_expected - m_produced) {
        return false;
    }
    makeRoom(length);
    uint8_t *target = m_out + m_produced;
    const uint8_t *source = target - distanceBack;
    if (distanceBack >= length) {
        std::memcpy(target, source, length);
    } else {
        for (size_t i = 0; i < length; ++i) {
            target[i] = source[i]; // overlapping copy repeats the recent bytes
        }
    }
    m_produced += length;
    return true;
}

bool Inflater::codes(const HuffmanTable &literalLength, const HuffmanTable &distance)
{
    for (;;) {
        if (m_room - m_produced < kFastRoom) {
            makeRoom(std::min(kFastRoom, m_expected - m_produced));
        }
        const FastEnd end = fastCodes(literalLength, distance);
        if (end == FastEnd::Damaged) {
            return false;
        }
        if (end == FastEnd::EndOfBlock) {
            return true;
        }
        bool ended = false;
        if (!careful(literalLength, distance, ended)) {
            return false;
        }
        if (ended) {
            return true;
        }
    }
}

const HuffmanTable *fixedTables()
{
    static const std::array<HuffmanTable, 2> tables = [] {
        std::array<HuffmanTable, 2> built;
        std::array<uint8_t, HuffmanTable::kMaxSymbols> lengths{};
        for (int symbol = 0; symbol < 288; ++symbol) {
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        }
        buildHuffmanTable(lengths, built[0]);
        std::array<uint8_t, 32> distanceLengths;
        distanceLengths.fill(5);
        buildHuffmanTable(distanceLengths, built[1]);
        return built;
    }();
    return tables.data();
}

bool Inflater::fixed()
{
    const HuffmanTable *tables = fixedTables();
    return codes(tables[0], tables[1]);
}

bool Inflater::dynamic()
{
    uint32_t literalCount = 0;
    uint32_t distanceCount = 0;
    uint32_t codeLengthCount = 0;
    if (!bits(5, literalCount) || !bits(5, distanceCount) || !bits(4, codeLengthCount)) {
        return false;
    }
    literalCount += 257;
    distanceCount += 1;
    codeLengthCount += 4;
    if (literalCount > kMaxLiteralLengthCodes) {
        return false;
    }

    std::array<uint8_t, kCodeLengthCodes> codeLengthLengths{};
    for (uint32_t i = 0; i < codeLengthCount; ++i) {
        uint32_t length = 0;
        if (!bits(3, length)) {
            return false;
        }
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(length);
    }
    HuffmanTable codeLengthTable;
    if (!buildHuffmanTable(codeLengthLengths, codeLengthTable)) {
        return false;
    }

    std::array<uint8_t, kMaxLiteralLengthCodes + 32> lengths{};
    const uint32_t total = literalCount + distanceCount;
    uint32_t index = 0;
    while (index < total) {
        int symbol = 0;
        if (!decode(codeLengthTable, symbol)) {
            return false;
        }
        if (symbol < 16) {
            lengths[index++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint32_t repeat = 0;
        if (symbol == 16) {
            if (index == 0) {
                return false; // nothing to repeat
            }
            repeated = lengths[index - 1];
            if (!bits(2, repeat)) {
                return false;
            }
            repeat += 3;
        } else if (symbol == 17) {
            if (!bits(3, repeat)) {
                return false;
            }
            repeat += 3;
        } else if (symbol == 18) {
            if (!bits(7, repeat)) {
                return false;
            }
            repeat += 11;
        } else {
            return false;
        }
        if (index + repeat > total) {
            return false;
        }
        while (repeat-- > 0) {
            lengths[index++] = repeated;
        }
    }
    if (lengths[kEndOfBlock] == 0) {
        return false; // a block that cannot end
    }

    HuffmanTable literalLength;
    HuffmanTable distance;
    if (!buildHuffmanTable(std::span(lengths.data(), literalCount), literalLength)
        || !buildHuffmanTable(std::span(lengths.data() + literalCount, distanceCount), distance)) {
        return false;
    }
    return codes(literalLength, distance);
}

bool Inflater::run()
{
    if (m_grown != nullptr) {
        m_grown->clear();
        m_grown->reserve(std::min(std::max(2 * m_input.size(), kInitialOutput), m_expected));
    }
    uint32_t last = 0;
    do {
        uint32_t type = 0;
        if (!bits(1, last) || !bits(2, type)) {
            return false;
        }
        bool ok = false;
        switch (type) {
        case 0:
            ok = stored();
            break;
        case 1:
            ok = fixed();
            break;
        case 2:
            ok = dynamic();
            break;
        default:
            ok = false;
            break;
        }
        if (!ok) {
            return false;
        }
        if (m_progress != nullptr) {
            m_progress->produced(m_produced);
        }
    } while (last == 0);
    if (m_produced != m_expected) {
        return false;
    }
    if (m_grown != nullptr) {
        m_grown->resize(m_produced);
    }
    return true;
}

} // namespace

bool buildHuffmanTable(std::span<const uint8_t> lengths, HuffmanTable &table)
{
    table = HuffmanTable{};
    if (lengths.size() > HuffmanTable::kMaxSymbols) {
        return false;
    }
    for (const uint8_t length : lengths) {
        if (length > HuffmanTable::kMaxBits) {
            return false;
        }
        ++table.count[length];
    }
    table.count[0] = 0; // symbols of length 0 take no code

    int left = 1; // codes of the current length still free
    for (int length = 1; length <= HuffmanTable::kMaxBits; ++length) {
        left <<= 1;
        left -= table.count[length];
        if (left < 0) {
            return false; // over-subscribed
        }
    }

    std::array<uint16_t, HuffmanTable::kMaxBits + 1> offsets{};
    for (int length = 1; length < HuffmanTable::kMaxBits; ++length) {
        offsets[length + 1] = offsets[length] + table.count[length];
    }
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) {
            table.symbol[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
        }
    }

    // Short codes in the look-up table: the index is the next kFastBits input bits, in which a
    // code appears bit-reversed, followed by every combination of the bits after it.
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= HuffmanTable::kFastBits; ++length) {
        for (int i = 0; i < table.count[length]; ++i, ++code, ++index) {
            const uint32_t reversed =
                ((uint32_t{ kReversedBytes[code & 0xFF] } << 8) | kReversedBytes[code >> 8])
                >> (16 - length);
            const uint32_t entry = (uint32_t{ table.symbol[index] } << 8) | uint32_t(length);
            for (uint32_t fill = reversed; fill < (1u << HuffmanTable::kFastBits);
                 fill += 1u << length) {
                table.fast[fill] = entry;
            }
        }
        code <<= 1;
    }
    return true;
}

bool inflateSizeIsPlausible(size_t compressedSize, size_t expectedSize)
{
    return expectedSize != 0 && expectedSize <= kInflateMaxOutput
        && expectedSize <= uint64_t{ kInflateMaxRatio } * compressedSize;
}

bool inflateRawInto(
    std::span<const uint8_t> compressed, std::span<uint8_t> output, InflateProgress *progress)
{
    if (!inflateSizeIsPlausible(compressed.size(), output.size())) {
        return false;
    }
    return Inflater(compressed, output, progress).run();
}

bool inflateRaw(
    std::span<const uint8_t> compressed, size_t expectedSize, std::vector<uint8_t> &output)
{
    output.clear();
    if (!inflateSizeIsPlausible(compressed.size(), expectedSize)) {
        return false; // the data could not produce that much
    }
    Inflater inflater(compressed, expectedSize, output);
    if (!inflater.run()) {
        output.clear();
        output.shrink_to_fit();
        return false;
    }
    return true;
}

} // namespace korvane
