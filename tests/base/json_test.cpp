/*
 * Pins the exact text the JSON writer produces and the input the parser refuses. Reals keep a
 * decimal point or an exponent, which lets them read back as reals, and object keys keep the order
 * of insertion. Malformed or too deeply nested text must end in a FormatException.
 */
#include "base/failure.h"
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;

TEST(JsonTest, CompactWritingKeepsRealsAndEscapes)
{
    Json array = Json::array({ 1.0, 1e-7, 1e21, 0.5, "a\"b\n", 7 });
    EXPECT_EQ(writeJson(array), "[1.0,1e-7,1e+21,0.5,\"a\\\"b\\n\",7]");
}

TEST(JsonTest, RealFormsFollowShortestRoundTrip)
{
    // The rows on both sides of each switch to exponent form matter: 1e-6 and 1e20 are still
    // written out in full, while 1.5e-7 and 1.25e21 take an exponent.
    const std::pair<double, const char *> cases[] = {
        { 3.0, "3.0" },
        { 0.1, "0.1" },
        { -2.5, "-2.5" },
        { 1e-6, "0.000001" },
        { 1.5e-7, "1.5e-7" },
        { 1e20, "100000000000000000000.0" },
        { 1.25e21, "1.25e+21" },
        { 123456.789, "123456.789" },
        { 0.0, "0.0" },
        { 1.0 / 3.0, "0.3333333333333333" },
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(formatJsonReal(value), expected);
        // Compared exactly, without a tolerance: the shortest text must still give back the very
        // same double.
        EXPECT_EQ(parseJson(std::string_view(expected)).get<double>(), value);
    }
}

TEST(JsonTest, IntegersAndRealsParseApart)
{
    EXPECT_TRUE(parseJson(std::string_view("7")).is_number_integer());
    EXPECT_TRUE(parseJson(std::string_view("7.0")).is_number_float());
    EXPECT_EQ(writeJson(parseJson(std::string_view("[7,7.0]"))), "[7,7.0]");
}

TEST(JsonTest, KeysKeepInsertionOrderAndIndentIsTwoSpaces)
{
    // "zeta" goes in before "alpha", so a container that sorts its keys would fail here. The empty
    // object must stay "{}" in the indented styles too, with no line break inside.
    Json object;
    object["zeta"] = 1;
    object["alpha"] = Json::array({ true, nullptr });
    object["empty"] = Json::object();
    EXPECT_EQ(writeJson(object), R"({"zeta":1,"alpha":[true,null],"empty":{}})");
    EXPECT_EQ(writeJson(object, JsonStyle::Indented),
        "{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    null\n  ],\n  \"empty\": {}\n}");
    Json nested = Json::object();
    nested["a"] = Json::object({ { "b", Json::object({ { "c", "d" } }) } });
    nested["e"] = Json::object();
    EXPECT_EQ(writeJson(nested, JsonStyle::IndentedOneSpace),
        "{\n \"a\": {\n  \"b\": {\n   \"c\": \"d\"\n  }\n },\n \"e\": {}\n}");
    EXPECT_EQ(writeJson(object, JsonStyle::IndentedOneSpace),
        "{\n \"zeta\": 1,\n \"alpha\": [\n  true,\n  null\n ],\n \"empty\": {}\n}");
}

TEST(JsonTest, ControlCharactersAreEscapedAndOthersKept)
{
    Json text = std::string("\x01 \t č \xF0\x9F\x98\x80");
    EXPECT_EQ(writeJson(text), "\"\\u0001 \\t č \xF0\x9F\x98\x80\"");
    // The size is in bytes of the written form, not characters: the control character counts six
    // as an escape, č two and the last character four.
    EXPECT_EQ(jsonByteSize(text), static_cast<qsizetype>(writeJson(text).size()));
}

TEST(JsonTest, MalformedInputIsAFormatError)
{
    // The two byte rows are invalid UTF-8: a lead byte without its continuation, and an encoded
    // surrogate. Empty text is an error as well, not null.
    const char *cases[] = {
        "[1,",
        "{\"a\" 1}",
        "\"\xC3\x28\"",
        "\"\xED\xA0\x80\"",
        "01",
        "",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseJson(std::string_view(text)), FormatException);
    }
}

TEST(JsonTest, DeepNestingIsRefusedWithoutCrashing)
{
    // Deep enough to exhaust the stack of a parser that recurses without a limit, so the refusal
    // has to come before that.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(parseJson(std::string_view(deep)), FormatException);

    // The limit is inclusive: exactly kMaxJsonDepth open brackets still parse.
    const std::string limit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_NO_THROW(parseJson(std::string_view(limit)));
    // Brackets inside strings do not count.
    const std::string quoted = "[\"" + std::string(1000, '[') + "\"]";
    EXPECT_NO_THROW(parseJson(std::string_view(quoted)));
}
