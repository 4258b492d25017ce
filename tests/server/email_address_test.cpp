// The canonical form of an address: an invisible character anywhere makes it name no mailbox, so
// that no address looks like another's and still makes an account of its own.
#include "gateway/email_address.h"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

QString withCharacter(const char *before, char32_t c, const char *after)
{
    // Not QString::fromUcs4, which drops a U+FEFF that starts its text.
    return QString::fromLatin1(before) + QStringView(QChar::fromUcs4(c)).toString()
        + QString::fromLatin1(after);
}

// Unicode's default-ignorable code points (DerivedCoreProperties.txt), the Hangul fillers among
// them, each range tried at its ends and in its middle, in the local part and the domain.
TEST(EmailAddressTest, InvisibleCharactersNameNoMailbox)
{
    struct Range
    {
        char32_t first;
        char32_t last;
        const char *what;
    };
    const Range invisible[] = {
        { 0x00ad, 0x00ad, "soft hyphen" },
        { 0x034f, 0x034f, "combining grapheme joiner" },
        { 0x061c, 0x061c, "Arabic letter mark" },
        { 0x115f, 0x1160, "Hangul choseong and jungseong fillers" },
        { 0x17b4, 0x17b5, "Khmer inherent vowels" },
        { 0x180b, 0x180f, "Mongolian variation selectors, vowel separator" },
        { 0x200b, 0x200f, "zero-width space, joiners, direction marks" },
        { 0x202a, 0x202e, "direction embeddings and overrides" },
        { 0x2060, 0x206f, "word joiner, invisible operators, isolates" },
        { 0x3164, 0x3164, "Hangul filler" },
        { 0xfe00, 0xfe0f, "variation selectors" },
        { 0xfeff, 0xfeff, "zero-width no-break space" },
        { 0xffa0, 0xffa0, "halfwidth Hangul filler" },
        { 0xfff0, 0xfff8, "reserved ignorable" },
        { 0x1bca0, 0x1bca3, "shorthand format controls" },
        { 0x1d173, 0x1d17a, "musical beam and slur controls" },
        { 0xe0000, 0xe0fff, "tags and supplementary variation selectors" },
    };
    for (const Range &range : invisible) {
        const char32_t middle = range.first + (range.last - range.first) / 2;
        for (const char32_t c : { range.first, middle, range.last }) {
            SCOPED_TRACE(testing::Message()
                << range.what << " U+" << std::hex << std::uppercase << static_cast<unsigned>(c));
            EXPECT_EQ(
                canonicalEmailAddress(withCharacter("no", c, "va@example.com")), std::nullopt);
            EXPECT_EQ(
                canonicalEmailAddress(withCharacter("nova", c, "@example.com")), std::nullopt);
            EXPECT_EQ(
                canonicalEmailAddress(withCharacter("nova@exa", c, "mple.com")), std::nullopt);
        }
    }
}

// The visible characters just beside those ranges stay letters of an address.
TEST(EmailAddressTest, VisibleNeighboursOfInvisibleCharactersStay)
{
    const char32_t visible[] = { 0x00e9, 0x115e, 0x1161, 0x17b6, 0x180a, 0x1810, 0x3163, 0x3165,
        0xfe10, 0xffa1, 0x1d172, 0x1d17b };
    for (const char32_t c : visible) {
        SCOPED_TRACE(
            testing::Message() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c));
        const QString address = withCharacter("no", c, "va@example.com");
        EXPECT_EQ(canonicalEmailAddress(address),
            std::optional(address.normalized(QString::NormalizationForm_C)));
    }
}

} // namespace
} // namespace korvane::server
