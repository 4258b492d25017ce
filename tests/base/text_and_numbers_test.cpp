#include "base/numbers.h"
#include "base/text.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(TextTest, TrimUsesTheRecordWhiteSpaceSet)
{
    EXPECT_EQ(trimmedText(QStringLiteral(u"\u00A0 x\uFEFF")), QStringLiteral("x"));
    EXPECT_EQ(trimmedText(QStringLiteral(u"\u3000\u2028a b\u205F\t")), QStringLiteral("a b"));
    EXPECT_TRUE(isBlank(QStringLiteral(u"\u200A\u0085")));
    EXPECT_FALSE(isBlank(QStringLiteral(u"\u200B"))); // zero-width space is not white space
}

TEST(TextTest, CuttingNeverSplitsASurrogatePair)
{
    const QString text = QStringLiteral(u"ab\U0001F600");
    EXPECT_EQ(text.size(), 4);
    EXPECT_EQ(cutText(text, 3), QStringLiteral("ab"));
    EXPECT_EQ(cutText(text, 4), text);
    EXPECT_EQ(cutText(text, 2), QStringLiteral("ab"));
    EXPECT_EQ(cutText(text, 0), QString());
}

TEST(NumbersTest, FixedFormattingRoundsExactTiesAwayFromZero)
{
    const struct
    {
        double value;
        int decimals;
        const char *expected;
    } cases[] = {
        { 1234.5, 0, "1235" },
        { 2.5, 0, "3" },
        { -2.5, 0, "-3" },
        { 0.125, 2, "0.13" },
        { 1.005, 2, "1.00" },
        { 0.5, 0, "1" },
        { 9.995, 2, "9.99" },
        { 99.95, 1, "100.0" },
        { 12.34, 1, "12.3" },
        { -0.4, 0, "-0" },
        { 0.0, 2, "0.00" },
        { 1e21, 0, "1000000000000000000000" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromLatin1(c.expected));
    }
}

TEST(NumbersTest, FixedFormattingMatchesTheExactExpansionAcrossMagnitudes)
{
    // Values whose exact binary expansion has many fraction digits, and tiny ones.
    EXPECT_EQ(formatFixed(0.1, 20), QStringLiteral("0.10000000000000000555"));
    EXPECT_EQ(formatFixed(5e-324, 3), QStringLiteral("0.000"));
    EXPECT_EQ(formatFixed(2.675, 2), QStringLiteral("2.67")); // just below the tie in binary
    EXPECT_EQ(formatFixed(1.0 / 1024, 5), QStringLiteral("0.00098")); // 0.0009765625
    EXPECT_EQ(formatFixed(0.0009765625, 9), QStringLiteral("0.000976563")); // exact tie, away
    EXPECT_EQ(formatFixed(-123456789.125, 2), QStringLiteral("-123456789.13"));
}

TEST(NumbersTest, FixedFormattingStaysExactWhereWholeNumberArithmeticEnds)
{
    // Few decimals of a moderate value round in 64-bit integers; more decimals, very large
    // and very small values take the exact expansion. Both must round alike at the edges.
    const struct
    {
        double value;
        int decimals;
        const char *expected;
    } cases[] = {
        { 0.03125, 4, "0.0313" }, // exact tie at the most integer decimals
        { 0.015625, 5, "0.01563" }, // exact tie at one decimal more
        { 0.49999999999999994, 0, "0" }, // the largest double below the tie
        { 2251799813685248.5, 0, "2251799813685249" }, // one bit below the point
        { 2251799813685248.5, 1, "2251799813685248.5" }, // × 10 needs more than 53 bits
        { 4503599627370497.0, 0, "4503599627370497" }, // no bit below the point
        { 9007199254740993.0, 2, "9007199254740992.00" }, // not a double: 2^53
        { -1e-300, 4, "-0.0000" },
        { 5.421010862427522e-20, 0, "0" }, // 2^-64
        { 0.00995, 4, "0.0100" }, // carry into the whole part's digits
        { 999.99995, 4, "1000.0000" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromLatin1(c.expected));
    }
}
