/*
 * Checks the canonical JSON text of icon catalogs and their SHA-256 digest: sorted keys, no spaces
 * and one fixed spelling per value, so that equal content gives equal bytes and an equal digest.
 */
#include "markers/tarnel_icon_canonical_json.h"

#include "base/failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane;

TEST(TarnelIconCanonicalJson, WritesEachValueInItsCanonicalForm)
{
    struct Case
    {
        const char *input; // JSON text as a host might serve it
        const char *canonical;
    };
    // Integers that fit 64 bits stay integers, up to 18446744073709551615. A larger one is read as
    // a double, so 123456789012345678901 loses its last digits and gains ".0". 1e21 and 1e-7 take
    // an exponent, 0.000001 does not.
    const Case cases[] = {
        { "{ \"b\" : 1, \"a\" : [ true, false, null ] }", "{\"a\":[true,false,null],\"b\":1}" },
        { "[1.0, 1e2, -0.0, 0.1, 1e21, 1e-7, 0.000001, 1.5e300]",
            "[1.0,100.0,-0.0,0.1,1e+21,1e-7,0.000001,1.5e+300]" },
        { "[123456789012345678901, -3, 18446744073709551615]",
            "[123456789012345680000.0,-3,18446744073709551615]" },
        { "\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\\u00e9\\ud83d\\ude00\"",
            "\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\xC3\xA9\xF0\x9F\x98\x80\"" },
        // U+1F600 sorts before U+FF61 by UTF-16 code units although its UTF-8 bytes sort after.
        { "{\"\\uff61\":1,\"\\ud83d\\ude00\":2,\"Z\":3}",
            "{\"Z\":3,\"\xF0\x9F\x98\x80\":2,\"\xEF\xBD\xA1\":1}" },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(tarnelIconCanonicalJson(parseJson(std::string_view(testCase.input))),
            testCase.canonical);
    }
}

TEST(TarnelIconCanonicalJson, RefusesNumbersThatAreNotFinite)
{
    for (double number : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        try {
            // JSON text cannot spell these numbers, so the value is built in code, with the number
            // nested in an array.
            tarnelIconCanonicalJson(Json::array({ 1, number }));
            ADD_FAILURE() << "accepted " << number;
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid icon catalog number."));
        }
    }
}

TEST(TarnelIconCanonicalJson, DigestIsOfTheUtf8Bytes)
{
    // printf 'abc' | sha256sum
    EXPECT_EQ(tarnelIconSha256(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Both overloads must agree: U+010D is C4 8D in UTF-8.
    EXPECT_EQ(tarnelIconSha256(QStringLiteral("č")), tarnelIconSha256(std::string("\xC4\x8D")));
}
