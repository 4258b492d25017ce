/*
 * Checks inflateRaw from two sides. Streams made by zlib from varied sample data must decode to
 * the same bytes, and streams written bit by bit with BitWriter and DynamicBlock reach the block
 * headers, codes and limits that an encoder would not produce, each with a stated verdict. The
 * contract tested throughout is that the output has exactly the expected size on success and is
 * empty after a refusal. The Huffman table builder is also tested directly.
 */
#include "thumbnail/inflate.h"

#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The span only views the string, which must outlive the use. A temporary built inside the call,
// such as a cut or extended copy, lives until the full expression ends.
std::span<const uint8_t> bytesOf(const std::string &text)
{
    return { reinterpret_cast<const uint8_t *>(text.data()), text.size() };
}

// Window bits of -15 make zlib write raw DEFLATE with no header or checksum. The buffer starts at
// deflateBound plus a margin, so a single Z_FINISH call can complete the stream, and is then cut
// to total_out.
std::string deflateWith(const std::string &data, int level, int strategy)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The fixed seed gives the same generator sequence on every run, so a failure can be repeated.
std::vector<std::pair<std::string, std::string>> sampleInputs()
{
    std::mt19937 random(20261214);
    std::string noise(100000, '\0');
    for (char &c : noise) {
        c = static_cast<char>(random());
    }
    std::string smallAlphabet(120000, '\0');
    for (char &c : smallAlphabet) {
        // Six of the ten picks are 'e', so it makes up about 60% of the text and earns a much
        // shorter code than the other letters.
        c = "abcdeeeeee"[random() % 10];
    }
    std::string text;
    while (text.size() < 80000) {
        text += "{\"start\":{\"x\":0." + std::to_string(random() % 1000) + "},\"layerId\":\"layer-"
            + std::to_string(random() % 7) + "\"},\n";
    }
    std::string runs;
    for (int i = 0; i < 2000; ++i) {
        runs += std::string(1 + random() % 300, static_cast<char>('A' + random() % 3));
    }
    // Rare bytes get codes longer than the decoder's look-up table.
    std::string skewed(150000, '\0');
    // Value 0 has probability 0.08 and each next value 0.92 times the one before. Value 100
    // therefore turns up only about 3 times in 150000 bytes.
    std::geometric_distribution<int> rarity(0.08);
    for (char &c : skewed) {
        c = static_cast<char>(std::min(rarity(random), 255));
    }
    // Copies from 2 to 9 bytes back overlap what they write.
    std::string shortPeriods;
    while (shortPeriods.size() < 100000) {
        const std::string period = noise.substr(random() % 1000, 2 + random() % 8);
        for (size_t repeat = 1 + random() % 40; repeat > 0; --repeat) {
            shortPeriods += period;
        }
        shortPeriods += noise.substr(random() % 1000, random() % 20);
    }
    // Far copies with far distance codes, between stretches of noise.
    std::string farCopies;
    while (farCopies.size() < 200000) {
        // The copy starts 16385 to 32768 bytes before the end, up to the longest distance DEFLATE
        // can express. The size check keeps the subtraction from wrapping below zero.
        farCopies += farCopies.size() > 40000 && random() % 2
            ? farCopies.substr(farCopies.size() - 32768 + random() % 16384, 3 + random() % 300)
            : noise.substr(random() % 90000, random() % 500);
    }
    return { { "one byte", "x" }, { "noise", noise }, { "small alphabet", smallAlphabet },
        { "json text", text }, { "long runs", runs }, { "zeros", std::string(70000, '\0') },
        { "skewed bytes", skewed }, { "short periods", shortPeriods },
        { "far copies", farCopies } };
}

TEST(InflateTest, AgreesWithZlibAtEveryLevelAndStrategy)
{
    for (const auto &[label, data] : sampleInputs()) {
        // The sweep matters for the block types: level 0 with the default strategy gives stored
        // blocks, Z_FIXED at the higher levels gives fixed codes, and the default strategy there
        // can choose dynamic ones.
        for (int level = 0; level <= 9; ++level) {
            for (const int strategy :
                { Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED }) {
                SCOPED_TRACE(label + " level " + std::to_string(level) + " strategy "
                    + std::to_string(strategy));
                const std::string compressed = deflateWith(data, level, strategy);
                std::vector<uint8_t> output;
                ASSERT_TRUE(inflateRaw(bytesOf(compressed), data.size(), output));
                ASSERT_EQ(std::string(output.begin(), output.end()), data);
            }
        }
    }
}

TEST(InflateTest, RequiresTheExactExpectedSize)
{
    const std::string data =
        "the quick brown fox jumps over the lazy dog, again and again and again";
    const std::string compressed = testing::deflateRaw(data, 9);
    std::vector<uint8_t> output;
    EXPECT_FALSE(inflateRaw(bytesOf(compressed), data.size() - 1, output))
        << "one byte more than expected";
    EXPECT_TRUE(output.empty());
    EXPECT_FALSE(inflateRaw(bytesOf(compressed), data.size() + 1, output)) << "ends one byte short";
    EXPECT_FALSE(inflateRaw(bytesOf(compressed), 0, output));
    EXPECT_FALSE(inflateRaw({}, kInflateMaxOutput + 1, output));
    // Input after the final block is ignored, so a stream may be followed by other data.
    EXPECT_TRUE(inflateRaw(bytesOf(compressed + "trailing bytes"), data.size(), output));
    // Every proper prefix lacks at least the last bits of the final block, so even the longest
    // one, which may hold all the data, must be refused.
    for (size_t cut = 0; cut < compressed.size(); ++cut) {
        EXPECT_FALSE(inflateRaw(bytesOf(compressed.substr(0, cut)), data.size(), output))
            << "cut at " << cut;
    }
}

// Writes DEFLATE bit streams by hand: values least significant bit first, Huffman codes most
// significant bit first.
class BitWriter
{
public:
    // For plain fields: bits(6, 3) pushes 0, 1, 1.
    void bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            push((value >> i) & 1u);
        }
    }
    // For Huffman codes: code(6, 3) pushes 1, 1, 0. Using bits here would reverse the code and
    // select another symbol.
    void code(uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            push((value >> i) & 1u);
        }
    }
    // Pads with zero bits and does nothing when already on a boundary. Stored blocks need it
    // between the block type and their length field.
    void alignToByte()
    {
        while (m_count != 0) {
            push(0);
        }
    }
    void byte(uint8_t value) { bits(value, 8); }
    // Bits reach the output only in full bytes, so without the padding up to seven pending bits
    // would be lost.
    std::string finish()
    {
        alignToByte();
        return m_out;
    }

private:
    void push(uint32_t bit)
    {
        // The first bit pushed becomes the lowest bit of the byte. A final fixed block starts with
        // bits(1, 1) and bits(1, 2), which push 1, 1, 0 and give 0x03 so far.
        m_current |= static_cast<uint8_t>(bit << m_count);
        if (++m_count == 8) {
            m_out += static_cast<char>(m_current);
            m_current = 0;
            m_count = 0;
        }
    }
    std::string m_out;
    uint8_t m_current = 0;
    int m_count = 0;
};

// Canonical codes of a set of code lengths, as RFC 1951 assigns them.
std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t> &lengths)
{
    std::vector<uint32_t> codes(lengths.size());
    uint32_t code = 0;
    for (int length = 1; length <= 15; ++length) {
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] == length) {
                // Lengths { 1, 0, 2 } show the order: symbol 0 gets 0, the counter moves to 1 and
                // is shifted to 2, and symbol 2 gets binary 10. An unused symbol keeps the value
                // 0, so only its length tells it from a real code 0.
                codes[symbol] = code++;
            }
        }
        code <<= 1;
    }
    return codes;
}

// A dynamic block header whose code-length code gives every one of its 19 symbols 5 bits, so
// that a code-length symbol is written as its own value in 5 bits.
struct DynamicBlock
{
    // Needs 257 to 288 entries, and distanceLengths 1 to 32, because the header stores the sizes
    // less 257 and less 1 in 5 bits each.
    std::vector<uint8_t> literalLengths;
    std::vector<uint8_t> distanceLengths;

    // A lengthsWriter replaces only the list of code lengths. The counts still come from the two
    // vectors, which lets a case write a list that does not fit them.
    void writeHeader(BitWriter &writer, bool last,
        const std::function<void(BitWriter &)> &lengthsWriter = {}) const
    {
        writer.bits(last ? 1 : 0, 1);
        writer.bits(2, 2);
        writer.bits(static_cast<uint32_t>(literalLengths.size() - 257), 5);
        writer.bits(static_cast<uint32_t>(distanceLengths.size() - 1), 5);
        writer.bits(19 - 4, 4);
        // Nineteen codes of 5 bits get the values 0 to 18 in symbol order and leave 13 of the 32
        // patterns unused. The decoder must accept that incomplete code for any of these blocks to
        // work.
        for (int i = 0; i < 19; ++i) {
            writer.bits(5, 3);
        }
        if (lengthsWriter) {
            lengthsWriter(writer);
            return;
        }
        for (const uint8_t length : literalLengths) {
            writer.code(length, 5);
        }
        for (const uint8_t length : distanceLengths) {
            writer.code(length, 5);
        }
    }
    // Also writes end of block and length symbols. It adds no extra bits, so it suits only length
    // symbols that have none, such as 257. A symbol of length 0 writes nothing.
    void literal(BitWriter &writer, int symbol) const
    {
        const std::vector<uint32_t> codes = canonicalCodes(literalLengths);
        writer.code(codes[symbol], literalLengths[symbol]);
    }
    void distance(BitWriter &writer, int symbol) const
    {
        const std::vector<uint32_t> codes = canonicalCodes(distanceLengths);
        writer.code(codes[symbol], distanceLengths[symbol]);
    }
};

// Literals 'a' and 'b', end of block, length symbol 257 (3 bytes), all with 2-bit codes.
DynamicBlock smallBlock(size_t literalCount = 258, size_t distanceCount = 1)
{
    // The canonical codes come out as 'a' 00, 'b' 01, end of block 10 and 257 as 11, which uses up
    // the code space. Giving any further symbol a length makes the set over-subscribed.
    DynamicBlock block;
    block.literalLengths.assign(literalCount, 0);
    block.literalLengths['a'] = 2;
    block.literalLengths['b'] = 2;
    block.literalLengths[256] = 2;
    block.literalLengths[257] = 2;
    block.distanceLengths.assign(distanceCount, 0);
    block.distanceLengths[0] = 1;
    return block;
}

// The content is compared only when decodes is true. Streams are made on demand, so anything that
// goes wrong while building one is reported under its label.
struct CraftedStream
{
    std::string label;
    std::function<std::string()> make;
    size_t expectedSize;
    bool decodes;
    std::string content = {};
};

// The make functions run after this function has returned, so they must capture the helpers by
// value. Only the inner symbol writers, called at once, may capture by reference.
std::vector<CraftedStream> craftedStreams()
{
    std::vector<CraftedStream> cases;
    cases.push_back({ "block type 3",
        [] {
            BitWriter w;
            w.bits(1, 1);
            w.bits(3, 2);
            return w.finish();
        },
        1, false });
    // Length and complement are separate arguments so that a case can break one of them. A sound
    // pair for 3 bytes is 3 and 0xFFFC.
    const auto storedBlock = [](uint16_t length, uint16_t complement, const std::string &payload) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(0, 2);
        w.alignToByte();
        w.bits(length, 16);
        w.bits(complement, 16);
        for (const char c : payload) {
            w.byte(static_cast<uint8_t>(c));
        }
        return w.finish();
    };
    cases.push_back(
        { "stored block", [=] { return storedBlock(3, 0xFFFC, "abc"); }, 3, true, "abc" });
    // A block that yields no bytes and is not final must not end the decoding: the 'x' comes from
    // the second block.
    cases.push_back({ "empty stored block before anything else",
        [] {
            BitWriter w;
            w.bits(0, 1);
            w.bits(0, 2);
            w.alignToByte();
            w.bits(0, 16);
            w.bits(0xFFFF, 16);
            w.bits(1, 1);
            w.bits(0, 2);
            w.alignToByte();
            w.bits(1, 16);
            w.bits(0xFFFE, 16);
            w.byte('x');
            return w.finish();
        },
        1, true, "x" });
    cases.push_back({ "stored block with a wrong NLEN",
        [=] { return storedBlock(3, 0xFFFD, "abc"); }, 3, false });
    // The block itself is sound; only the expected size of 2 makes it fail.
    cases.push_back({ "stored block longer than the room left",
        [=] { return storedBlock(3, 0xFFFC, "abc"); }, 2, false });
    // Here length and complement agree on 4, but only three payload bytes follow.
    cases.push_back(
        { "stored block cut short", [=] { return storedBlock(4, 0xFFFB, "abc"); }, 4, false });
    cases.push_back({ "empty input", [] { return std::string(); }, 1, false });

    const auto fixedBlock = [](const std::function<void(BitWriter &)> &symbols) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        symbols(w);
        return w.finish();
    };
    // Fixed code: literals 0..143 are 8 bits from 0x30, 256..279 are 7 bits from 0, 280..287
    // are 8 bits from 0xC0; distances are 5 bits.
    const auto fixedLiteral = [](BitWriter &w, int symbol) { w.code(0x30 + symbol, 8); };
    const auto fixedEnd = [](BitWriter &w) { w.code(0, 7); };
    cases.push_back({ "fixed block with a back reference",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                w.code(1, 7); // length 3
                w.code(0, 5); // distance 1
                fixedEnd(w);
            });
        },
        4, true, "xxxx" });
    // The fixed code has bit patterns for symbols 286 and 287, yet they stand for no length, so
    // reading one must fail.
    cases.push_back({ "length symbol 286",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                w.code(0xC0 + 6, 8);
                w.code(0, 5);
                fixedEnd(w);
            });
        },
        4, false });
    // Five bits can spell 30 and 31, but DEFLATE defines distances only for symbols 0 to 29.
    cases.push_back({ "distance symbol 30",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                w.code(1, 7);
                w.code(30, 5);
                fixedEnd(w);
            });
        },
        4, false });
    // Only one byte has been written when the copy asks for the byte two back.
    cases.push_back({ "distance before the first byte",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                w.code(1, 7);
                w.code(1, 5); // distance 2
                fixedEnd(w);
            });
        },
        4, false });
    cases.push_back({ "literal past the expected size",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                fixedLiteral(w, 'y');
                fixedEnd(w);
            });
        },
        1, false });
    cases.push_back({ "length past the expected size",
        [=] {
            return fixedBlock([&](BitWriter &w) {
                fixedLiteral(w, 'x');
                w.code(1, 7);
                w.code(0, 5);
                fixedEnd(w);
            });
        },
        3, false });
    // The 18 bits written are padded with six zeros, which read as the start of another stored
    // block with no length field behind it. The one expected byte is there, but the stream never
    // ends properly.
    cases.push_back({ "no final block",
        [=] {
            BitWriter w;
            w.bits(0, 1);
            w.bits(1, 2);
            fixedLiteral(w, 'x');
            fixedEnd(w);
            return w.finish();
        },
        1, false });

    const auto dynamicStream = [](const DynamicBlock &block,
                                   const std::function<void(BitWriter &)> &symbols,
                                   const std::function<void(BitWriter &)> &lengthsWriter = {}) {
        BitWriter w;
        block.writeHeader(w, true, lengthsWriter);
        symbols(w);
        return w.finish();
    };
    const DynamicBlock small = smallBlock();
    // Symbol 257 copies 3 bytes and distance symbol 0 means one byte back, so "ab" grows to
    // "abbbb". The copy reads bytes it has just written.
    const auto abThenCopy = [small](BitWriter &w) {
        small.literal(w, 'a');
        small.literal(w, 'b');
        small.literal(w, 257);
        small.distance(w, 0);
        small.literal(w, 256);
    };
    cases.push_back({ "dynamic block with a copy of the last byte",
        [=] { return dynamicStream(small, abThenCopy); }, 5, true, "abbbb" });
    // The three streams differ only in unused zero lengths at the end. 286 is the largest count
    // allowed, so 287 and 288 must be refused for the count alone.
    for (const size_t literalCount : { 286u, 287u, 288u }) {
        cases.push_back({ "HLIT giving " + std::to_string(literalCount) + " codes",
            [=] { return dynamicStream(smallBlock(literalCount), abThenCopy); }, 5,
            literalCount <= 286, "abbbb" });
    }
    cases.push_back({ "32 distance codes, 30 and 31 unused",
        [=] {
            DynamicBlock block = smallBlock(258, 32);
            // Symbols 0 and 31 share the two 1-bit codes. Declaring a length for 31 is accepted;
            // the next case shows that using it is not.
            block.distanceLengths[31] = 1;
            return dynamicStream(block, [block](BitWriter &w) {
                block.literal(w, 'a');
                block.literal(w, 257);
                block.distance(w, 0);
                block.literal(w, 256);
            });
        },
        4, true, "aaaa" });
    cases.push_back({ "distance symbol 31 of 32 codes",
        [=] {
            DynamicBlock block = smallBlock(258, 32);
            block.distanceLengths[31] = 1;
            return dynamicStream(block, [block](BitWriter &w) {
                block.literal(w, 'a');
                block.literal(w, 257);
                block.distance(w, 31);
                block.literal(w, 256);
            });
        },
        4, false });
    cases.push_back({ "no distance codes, literals only",
        [=] {
            DynamicBlock block = smallBlock(258, 1);
            // One distance length of 0 is how a block says it has no distances. That is valid as
            // long as no length symbol follows.
            block.distanceLengths[0] = 0;
            return dynamicStream(block, [block](BitWriter &w) {
                block.literal(w, 'b');
                block.literal(w, 'a');
                block.literal(w, 256);
            });
        },
        2, true, "ba" });
    cases.push_back({ "no distance codes but a length",
        [=] {
            DynamicBlock block = smallBlock(258, 1);
            block.distanceLengths[0] = 0;
            return dynamicStream(block, [block](BitWriter &w) {
                block.literal(w, 'b');
                block.literal(w, 257);
                // Gives the decoder bits to read for a distance, so the refusal does not come from
                // input running out.
                w.bits(0, 16);
            });
        },
        4, false });
    cases.push_back({ "end of block without a code",
        [=] {
            DynamicBlock block = smallBlock();
            // The literal would fill the expected single byte, but a block that cannot be ended
            // must still be refused.
            block.literalLengths[256] = 0;
            return dynamicStream(block, [block](BitWriter &w) { block.literal(w, 'a'); });
        },
        1, false });
    cases.push_back({ "over-subscribed literal lengths",
        [=] {
            DynamicBlock block = smallBlock();
            // The 1-bit code takes half of a code space that the four 2-bit codes already fill,
            // for a sum of 1.5.
            block.literalLengths['c'] = 1;
            return dynamicStream(block, [block](BitWriter &w) { w.bits(0, 16); });
        },
        1, false });
    // Code-length symbol 16 repeats the previous length, and here it comes first, with nothing to
    // repeat.
    cases.push_back({ "repeat with no previous length",
        [=] {
            return dynamicStream(
                small, [](BitWriter &) {},
                [](BitWriter &w) {
                    w.code(16, 5);
                    w.bits(0, 2);
                });
        },
        1, false });
    cases.push_back({ "zero run past the lengths",
        [=] {
            return dynamicStream(
                small, [](BitWriter &) {},
                [](BitWriter &w) {
                    // Two runs give 276 zeros, while the header announced 258 + 1 = 259 lengths.
                    for (int i = 0; i < 2; ++i) {
                        w.code(18, 5);
                        w.bits(127, 7); // 138 zeros
                    }
                });
        },
        1, false });
    cases.push_back({ "bit string that is no code",
        [=] {
            DynamicBlock block = smallBlock();
            block.literalLengths['b'] = 0; // leaves the code 11 unused
            block.literalLengths[257] = 0;
            return dynamicStream(block, [](BitWriter &w) { w.code(0x3FFF, 15); });
        },
        1, false });
    return cases;
}

TEST(InflateTest, CraftedStreams)
{
    for (const CraftedStream &stream : craftedStreams()) {
        SCOPED_TRACE(stream.label);
        const std::string compressed = stream.make();
        std::vector<uint8_t> output;
        ASSERT_EQ(inflateRaw(bytesOf(compressed), stream.expectedSize, output), stream.decodes);
        if (stream.decodes) {
            EXPECT_EQ(std::string(output.begin(), output.end()), stream.content);
        } else {
            // Holds also for streams that fail midway, such as those that decode an 'x' before the
            // bad symbol.
            EXPECT_TRUE(output.empty());
        }
    }
}

// The reference decoder for hand-written streams: zlib must reach the end of the stream in one
// call with room for exactly expectedSize bytes, which shows that the stream itself is valid.
std::string inflateWithZlib(const std::string &compressed, size_t expectedSize)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    std::string out(expectedSize, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The densest data DEFLATE allows: one literal, then 258-byte copies of a 1-bit length code and a
// 1-bit distance code. They come close to the ratio inflateRaw holds claims to, and decode. The
// header's code-length code is complete (0, 1, 2 and 18 in 2 bits each), as zlib requires.
TEST(InflateTest, DensestDataDecodeWithinTheRatioLimit)
{
    std::vector<uint8_t> literalLengths(286, 0);
    literalLengths['a'] = 2;
    literalLengths[256] = 2;
    literalLengths[285] = 1; // length 258, no extra bits
    // Symbol 285 gets the code 0, 'a' gets 10 and end of block 11.
    const std::vector<uint32_t> codes = canonicalCodes(literalLengths);
    BitWriter writer;
    writer.bits(1, 1); // final
    writer.bits(2, 2); // dynamic
    writer.bits(286 - 257, 5);
    writer.bits(0, 5); // one distance code
    writer.bits(18 - 4, 4); // code-length codes up to symbol 1 in the transmission order
    // With 2 bits each, symbols 0, 1, 2 and 18 get the codes 00, 01, 10 and 11, which the writes
    // below use as plain numbers.
    for (const uint32_t length : { 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2 }) {
        writer.bits(
            length, 3); // symbols 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1
    }
    // Symbol 18 covers 11 to 138 zeros, so no run may end with a remainder below 11, or run - 11
    // would wrap. The calls here are 97, 158 (138 + 20) and 28.
    const auto zeros = [&writer](uint32_t count) {
        while (count > 0) {
            const uint32_t run = std::min<uint32_t>(count, 138);
            writer.code(3, 2); // symbol 18
            writer.bits(run - 11, 7);
            count -= run;
        }
    };
    zeros('a');
    writer.code(2, 2); // 'a': 2
    zeros(256 - 'a' - 1);
    writer.code(2, 2); // 256: 2
    zeros(285 - 257);
    writer.code(1, 2); // 285: 1
    writer.code(1, 2); // distance 0: 1

    // Each copy costs 2 bits for 258 bytes. With the header, 10000 copies take 2515 bytes for
    // 2580001 bytes of data, a ratio of about 1026.
    constexpr size_t copies = 10000;
    writer.code(codes['a'], 2);
    for (size_t i = 0; i < copies; ++i) {
        writer.code(codes[285], 1);
        writer.code(0, 1); // distance 1
    }
    writer.code(codes[256], 2);
    const std::string compressed = writer.finish();
    const std::string data(1 + 258 * copies, 'a');

    EXPECT_GT(data.size(), 1000 * compressed.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing millions of characters.
    EXPECT_TRUE(inflateWithZlib(compressed, data.size()) == data);
    std::vector<uint8_t> output;
    ASSERT_TRUE(inflateRaw(bytesOf(compressed), data.size(), output));
    EXPECT_TRUE(std::string(output.begin(), output.end()) == data);
    EXPECT_FALSE(inflateRaw(bytesOf(compressed), kInflateMaxRatio * compressed.size() + 1, output));
    // The vector still held the good result of the earlier call, so the refusal has to clear it.
    EXPECT_TRUE(output.empty());
}

TEST(InflateTest, HuffmanTableRefusesOverSubscribedAndOverlongLengths)
{
    HuffmanTable table;
    // A set fits when the sum of 1/2^length is at most 1: { 1, 1 } gives exactly 1, { 1, 0, 2 }
    // gives 3/4 and { 1, 1, 1 } gives 3/2. A length of 16 exceeds the 15 bits DEFLATE allows.
    EXPECT_TRUE(buildHuffmanTable(std::vector<uint8_t>{ 1, 1 }, table));
    EXPECT_TRUE(buildHuffmanTable(std::vector<uint8_t>{ 1, 0, 2 }, table))
        << "incomplete is accepted";
    EXPECT_FALSE(buildHuffmanTable(std::vector<uint8_t>{ 1, 1, 1 }, table));
    EXPECT_FALSE(buildHuffmanTable(std::vector<uint8_t>{ 16 }, table));
}

} // namespace
} // namespace korvane
