/*
 * Checks the value type carried over channels and its byte encoding. Values of the different kinds
 * must come back equal after being encoded and decoded, and bytes that are not exactly one
 * well-formed value must decode to nothing instead of to a partial result or an exception. Lookups
 * in a value are equally tolerant and answer a miss with a null pointer.
 */
#include "platform/channel_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvane {
namespace {

// The constructor picks the width from the number: 2147483647 is held in 32 bits, 2147483648 needs
// 64. Exactly one of the two kinds holds, and numberValue reads either.
TEST(ChannelValueTest, IntegersTakeThirtyTwoBitsWhenTheyFit)
{
    struct Case
    {
        std::int64_t value;
        bool int32;
    };
    const Case cases[] = {
        { 0, true },
        { std::numeric_limits<std::int32_t>::max(), true },
        { std::numeric_limits<std::int32_t>::min(), true },
        { std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1, false },
        { std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const ChannelValue value(c.value);
        EXPECT_EQ(value.isInt32(), c.int32);
        EXPECT_EQ(value.isInt64(), !c.int32);
        EXPECT_EQ(value.numberValue(), double(c.value));
    }
    // The named factory keeps 64 bits even for a small number, for a receiver that expects that
    // width.
    EXPECT_TRUE(ChannelValue::int64(5).isInt64());
}

TEST(ChannelValueTest, EveryKindCrossesTheCodecUnchanged)
{
    const ChannelValue values[] = {
        ChannelValue(),
        ChannelValue(true),
        ChannelValue(false),
        ChannelValue(-7),
        ChannelValue::int64(1),
        ChannelValue(std::int64_t(1) << 40),
        ChannelValue(2.5),
        ChannelValue(std::numeric_limits<double>::infinity()),
        ChannelValue(""),
        ChannelValue("Korvane Viewer šč €"),
        ChannelValue(ChannelValue::Bytes{ 0, 255, 3 }),
        ChannelValue(ChannelValue::List{ ChannelValue(1), ChannelValue("a"), ChannelValue() }),
        ChannelValue(ChannelValue::Map{
            { "paths", ChannelValue(ChannelValue::List{ "C:/a" }) }, { "x", ChannelValue(1.5) } }),
    };
    for (const ChannelValue &value : values) {
        const std::string bytes = encodeChannelValue(value);
        SCOPED_TRACE(bytes.size());
        const std::optional<ChannelValue> decoded = decodeChannelValue(bytes);
        // Stops here on a failed decode, since the next line reads the optional.
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, value);
    }
}

TEST(ChannelValueTest, BrokenBytesAreNoValue)
{
    const std::string list = encodeChannelValue(ChannelValue(ChannelValue::List{ 1, 2 }));
    std::string nested;
    // Each round adds one more five-byte head announcing a single element, so the one byte
    // appended afterwards lies 100 levels deep in 501 bytes that are otherwise complete.
    for (int i = 0; i < 100; ++i) {
        nested += std::string("\x0c\x01\x00\x00\x00", 5);
    }
    nested += '\0';
    // The lengths are given explicitly because several of these strings contain zero bytes, where
    // a plain C string would end. The list cases start from a valid encoding and are off by one
    // byte in either direction.
    const std::string cases[] = {
        "", std::string("\x63", 1), // unknown tag
        list.substr(0, list.size() - 1), // truncated
        list + '\0', // trailing byte
        std::string("\x0c\xff\xff\xff\x7f", 5), // count past the bytes left
        std::string("\x07\x02\x00\x00\x00\xc3\x28", 7), // text that is not UTF-8
        std::string("\x07\x03\x00\x00\x00\xed\xa0\x80", 8), // a surrogate
        nested, // nested deeper than the limit
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(decodeChannelValue(bytes).has_value());
    }
}

TEST(ChannelValueTest, MapsAnswerLookupsByExactKey)
{
    const ChannelValue map(ChannelValue::Map{ { "width", ChannelValue(3) } });
    ASSERT_NE(map.find("width"), nullptr);
    EXPECT_EQ(map.find("width")->toInt32(), 3);
    EXPECT_EQ(map.find("Width"), nullptr);
    // A lookup in a value that is not a map is a miss as well, so callers need not check the kind
    // first.
    EXPECT_EQ(ChannelValue(3).find("width"), nullptr);
}

} // namespace
} // namespace korvane
