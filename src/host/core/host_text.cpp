/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Both directions are all or
 * nothing: malformed input gives an empty string, never a partial text or replacement characters,
 * so callers can treat empty as failure where they expect text.
 */
#include "host/core/host_text.h"

#include "platform/channel_value.h"

#include <cstdint>

namespace korvane {

namespace {

// What the system's own conversion reads of a command-line argument or a file name.
constexpr std::size_t maxWideUnits = 32767;
constexpr std::size_t maxUtf8Bytes = 0x7fffffff;

// The lead byte tells the length and each following byte carries six bits: U+00E9 becomes C3 A9,
// and U+20AC becomes E2 82 AC.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xc0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(char(0xe0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    }
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

} // namespace

std::string utf8FromWide(const char16_t *text)
{
    if (!text) {
        return {};
    }
    std::size_t length = 0;
    // The limit is tested before the unit is read, so nothing past it is touched. If the cut falls
    // inside a surrogate pair, the half left over makes the whole result empty.
    while (length < maxWideUnits && text[length] != 0) {
        ++length;
    }
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit)) {
            if (i + 1 >= length || !isLowSurrogate(text[i + 1])) {
                return {};
            }
            appendUtf8(out,
                0x10000 + ((std::uint32_t(unit) - 0xd800) << 10)
                    + (std::uint32_t(text[i + 1]) - 0xdc00));
            // The low half was used up with the high one; without this step it would be taken for
            // an unpaired surrogate.
            ++i;
        } else if (isLowSurrogate(unit)) {
            return {};
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string wideFromUtf8(std::string_view text)
{
    if (text.empty() || text.size() > maxUtf8Bytes || !isValidUtf8(text)) {
        return {};
    }
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = std::uint8_t(text[i]);
        std::uint32_t code = 0;
        int follow = 0;
        // These ranges and the reads of following bytes hold only because `isValidUtf8` passed: no
        // stray continuation byte or cut-off sequence gets here.
        if (lead < 0x80) {
            code = lead;
        } else if (lead < 0xe0) {
            code = lead & 0x1f, follow = 1;
        } else if (lead < 0xf0) {
            code = lead & 0x0f, follow = 2;
        } else {
            code = lead & 0x07, follow = 3;
        }
        for (int k = 1; k <= follow; ++k) {
            code = (code << 6) | (std::uint8_t(text[i + k]) & 0x3f);
        }
        i += follow + 1;
        // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xd800 + (code >> 10)));
            out.push_back(char16_t(0xdc00 + (code & 0x3ff)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

} // namespace korvane
