/*
 * Checks the parts of a sibling hand-off that need no process or window: recognising the
 * arguments, naming the instance after the program path, and turning a request into bytes and
 * back. The bytes are little-endian UTF-16 with 0 or 1 for background, a line feed, the path and a
 * final NUL. Most decoder cases are built with utf16le() and not with the encoder, so a mistake
 * made alike on both sides would still show. The last test covers the text conversions.
 */
#include "host/core/host_text.h"
#include "host/core/sibling_hand_off.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Writes the low byte first, so "ž" (U+017E) becomes 7e 01. It adds no NUL; a test that wants one
// appends it to the text.
std::vector<std::uint8_t> utf16le(const std::u16string &text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(std::uint8_t(unit & 0xff));
        bytes.push_back(std::uint8_t(unit >> 8));
    }
    return bytes;
}

TEST(SiblingHandOffTest, OnlyTheExactTwoArgumentFormIsASiblingLaunch)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::optional<SiblingLaunchArguments> expected;
    };
    // Count, position and letter case of the switch must all match. An empty path still counts as
    // a sibling launch here; it is the receiver that refuses it later.
    const Case cases[] = {
        { { "--tarnel-bridge", "C:/r.json" }, SiblingLaunchArguments{ "C:/r.json", false } },
        { { "--tarnel-bridge-background", "C:/r.json" },
            SiblingLaunchArguments{ "C:/r.json", true } },
        { { "--tarnel-bridge", "" }, SiblingLaunchArguments{ "", false } },
        { { "--tarnel-bridge", "C:/r.json", "x" }, std::nullopt },
        { { "--Tarnel-Bridge", "C:/r.json" }, std::nullopt },
        { { "--tarnel-bridge" }, std::nullopt },
        { {}, std::nullopt },
        { { "C:/a.korvane", "--tarnel-bridge" }, std::nullopt },
    };
    for (const Case &c : cases) {
        // front() must not be called on an empty list, and one case has no arguments.
        SCOPED_TRACE(c.arguments.size() ? c.arguments.front() : "none");
        EXPECT_EQ(classifySiblingLaunch(c.arguments), c.expected);
    }
}

TEST(SiblingHandOffTest, TheInstanceNameFollowsTheProgramPathButNotItsAsciiCase)
{
    // With no units to hash, the result is the start value of 64-bit FNV-1a. In decimal it is
    // 14695981039346656037, the number that ends the name below.
    EXPECT_EQ(bridgePathHash(u""), 0xcbf29ce484222325ull);
    EXPECT_EQ(bridgeInstanceName(u""), "Ostrel.KorvaneViewer.TarnelBridge.14695981039346656037");
    EXPECT_EQ(bridgeInstanceName(u"C:\\Program Files\\Korvane\\korvane_viewer.exe"),
        bridgeInstanceName(u"c:\\PROGRAM FILES\\korvane\\KORVANE_VIEWER.EXE"));
    EXPECT_NE(bridgeInstanceName(u"C:\\A\\korvane_viewer.exe"),
        bridgeInstanceName(u"C:\\B\\korvane_viewer.exe"));
    // One unit "a": (basis ^ 0x61) * prime, modulo 2^64.
    EXPECT_EQ(bridgePathHash(u"A"), (0xcbf29ce484222325ull ^ 0x61) * 0x100000001b3ull);
}

TEST(SiblingHandOffTest, TheReceiverTakesOnlyWellFormedTexts)
{
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> bytes;
        std::optional<SiblingRequest> expected;
    };
    // A well-formed text with one byte too many, so only the byte count is wrong.
    std::vector<std::uint8_t> odd = utf16le(std::u16string(u"0\nC:/r") + char16_t(0));
    odd.push_back(0);
    std::vector<std::uint8_t> noNul = utf16le(u"0\nC:/r");
    // The oversized case has 2 + 32,767 + 1 = 32,770 units, which is 65,540 bytes and so 4 more
    // than 64 KiB. The path "C:/Škofja" shows that letters outside ASCII come back as UTF-8.
    const Case cases[] = {
        { "background", utf16le(std::u16string(u"1\nC:/r.json") + char16_t(0)),
            SiblingRequest{ "C:/r.json", true } },
        { "foreground, non-ASCII", utf16le(std::u16string(u"0\nC:/Škofja") + char16_t(0)),
            SiblingRequest{ "C:/Škofja", false } },
        { "first unit 2", utf16le(std::u16string(u"2\nC:/r") + char16_t(0)), std::nullopt },
        { "inner NUL", utf16le(std::u16string(u"0\nC:") + char16_t(0) + u"r" + char16_t(0)),
            std::nullopt },
        { "no line feed", utf16le(std::u16string(u"0 C:/r") + char16_t(0)), std::nullopt },
        { "prefix alone", utf16le(std::u16string(u"0\n") + char16_t(0)), std::nullopt },
        { "odd byte count", odd, std::nullopt },
        { "no final NUL", noNul, std::nullopt },
        { "two bytes", { '0', 0 }, std::nullopt },
        { "over 64 KiB",
            utf16le(std::u16string(u"0\n") + std::u16string(32767, u'a') + char16_t(0)),
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeHandOff(c.bytes.data(), c.bytes.size()), c.expected);
    }
    // A null pointer is refused even though the length given is a plausible one.
    EXPECT_FALSE(decodeHandOff(nullptr, 8).has_value());
}

TEST(SiblingHandOffTest, TheSenderWritesWhatTheReceiverReads)
{
    const std::vector<std::uint8_t> bytes = encodeHandOff({ "C:/Zahteve/ž.json", true });
    // Counted in UTF-16 units: 2 for the prefix, 17 for the path and 1 for the NUL, two bytes
    // each, 40 in all. "ž" takes two bytes in UTF-8 but one unit here.
    EXPECT_EQ(bytes.size(), 2 * (2 + 17 + 1));
    EXPECT_EQ(
        decodeHandOff(bytes.data(), bytes.size()), (SiblingRequest{ "C:/Zahteve/ž.json", true }));
    // An empty path leaves the prefix and the NUL, which the receiver refuses.
    const std::vector<std::uint8_t> empty = encodeHandOff({ "", false });
    EXPECT_EQ(empty.size(), 6u);
    EXPECT_FALSE(decodeHandOff(empty.data(), empty.size()).has_value());
}

TEST(SiblingHandOffTest, AWrongTagIsRefused)
{
    SiblingRequestQueue queue([](const SiblingRequest &) {});
    const std::vector<std::uint8_t> bytes = encodeHandOff({ "C:/r", false });
    // The text is well formed and is accepted on the next line, so only the tag can be the reason.
    EXPECT_FALSE(receiveHandOff(queue, 0x4e524154, bytes.data(), bytes.size()));
    EXPECT_TRUE(receiveHandOff(queue, handOffTag, bytes.data(), bytes.size()));
    // The refused message left nothing behind, and the accepted one waits in the queue.
    EXPECT_EQ(queue.waiting(), 1u);
}

TEST(HostTextTest, ConversionsAreStrict)
{
    // The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so pairs are covered in
    // both directions.
    EXPECT_EQ(utf8FromWide(u"Škofja Loka €😀"), "Škofja Loka €😀");
    EXPECT_EQ(wideFromUtf8("Škofja Loka €😀"), u"Škofja Loka €😀");
    // 0xd800 is the first half of a pair with no second half. One such unit makes the whole result
    // empty, not just its own place.
    const char16_t unpaired[] = { u'a', 0xd800, u'b', 0 };
    EXPECT_EQ(utf8FromWide(unpaired), "");
    EXPECT_EQ(utf8FromWide(nullptr), "");
    // The byte c3 opens a two-byte sequence that the text ends before completing.
    EXPECT_EQ(wideFromUtf8("a\xc3"), u"");
    EXPECT_EQ(wideFromUtf8(""), u"");
    // Only the first 32,767 units are read.
    const std::u16string longText(40000, u'x');
    EXPECT_EQ(utf8FromWide(longText.c_str()).size(), 32767u);
}

} // namespace
} // namespace korvane
