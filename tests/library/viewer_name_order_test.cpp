#include "library/name_order/viewer_name_order.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

struct NameCase
{
    QString a;
    QString b;
    int expected;
};

void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << '"' << c.a.toStdString() << "\" vs \"" << c.b.toStdString() << '"';
}

class CompareViewerNamesTest : public testing::TestWithParam<NameCase>
{
};

} // namespace

// Each pair is also checked the other way round: the order is antisymmetric.
TEST_P(CompareViewerNamesTest, OrdersNamesNaturally)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(compareViewerNames(c.a, c.b), c.expected);
    EXPECT_EQ(compareViewerNames(c.b, c.a), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, CompareViewerNamesTest,
    testing::Values(
        // Digit runs compare as numbers; leading zeros do not count.
        NameCase{ u"Prostor 2"_s, u"prostor 10"_s, -1 },
        NameCase{ u"Slika 9"_s, u"slika 09a"_s, -1 }, NameCase{ u"Room 007"_s, u"Room 7"_s, 0 },
        NameCase{ u"0"_s, u"00"_s, 0 }, NameCase{ u"2"_s, u"10"_s, -1 },
        NameCase{ u"123"_s, u"124"_s, -1 },
        // Case and white space at the ends of the name and of each run do not count.
        NameCase{ u"  Kuhinja "_s, u"kuhinja"_s, 0 }, NameCase{ u"x 5"_s, u"x5"_s, 0 },
        NameCase{ u"KUHINJA"_s, u"kuhinja"_s, 0 },
        // Slovenian letters follow their base letters; other letters outside ASCII come last.
        NameCase{ u"c"_s, u"č"_s, -1 }, NameCase{ u"č"_s, u"d"_s, -1 },
        NameCase{ u"s"_s, u"š"_s, -1 }, NameCase{ u"š"_s, u"t"_s, -1 },
        NameCase{ u"z"_s, u"ž"_s, -1 }, NameCase{ u"ž"_s, u"ć"_s, -1 },
        NameCase{ u"Čebula"_s, u"cvet"_s, 1 }, NameCase{ u"Šola"_s, u"šola"_s, 0 },
        // A digit weighs less than a letter; a prefix and a name with fewer runs order first.
        NameCase{ u"1abc"_s, u"abc"_s, -1 }, NameCase{ u"a1"_s, u"ab"_s, -1 },
        NameCase{ u"abc"_s, u"abc1"_s, -1 },
        // Empty and blank names come before every other name and equal each other.
        NameCase{ u""_s, u"a"_s, -1 }, NameCase{ u"   "_s, u"0"_s, -1 },
        NameCase{ u""_s, u"  \t"_s, 0 },
        // Code points, not UTF-16 units: a letter beyond the BMP still sorts after ž.
        NameCase{ u"\U0001D400"_s, u"ž"_s, 1 }));
