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
        {1234.5, 0, "1235"}, {2.5, 0, "3"},     {-2.5, 0, "-3"},    {0.125, 2, "0.13"},
        {1.005, 2, "1.00"},  {0.5, 0, "1"},     {9.995, 2, "9.99"}, {99.95, 1, "100.0"},
        {12.34, 1, "12.3"},  {-0.4, 0, "-0"},   {0.0, 2, "0.00"},   {1e21, 0, "1000000000000000000000"},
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
