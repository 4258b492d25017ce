/*
 * Checks identifiers and names taken from JSON before the link uses them. Each of the three JSON
 * readers makes sure the value is a string, converts it and then tests the text. A wrong type and
 * a failed test end in the same refusal, so a caller gets either accepted text or an exception. No
 * state is kept between calls.
 */
#include "bridge/requests/tarnel_identifiers.h"

#include "base/text.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr qsizetype kUuidLength = 36;
constexpr qsizetype kMaxDestinationIdLength = 100;
constexpr qsizetype kMaxNameLength = 80;

// Marked noreturn so that the readers below can end with this call and need no return value after
// it.
[[noreturn]] void refuseIdentifier(const char16_t *message)
{
    throw ViewerTarnelBridgeException(
        ViewerTarnelBridgeFailure::invalidRequest, QString::fromUtf16(message));
}

bool isLowerHexDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
}

bool isDestinationCharacter(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z')
        || (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'_' || unit == u'-';
}

// The value must already be known to be a string. UTF-8 becomes UTF-16 here, so later lengths
// count UTF-16 units.
QString textOf(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

} // namespace

bool isTarnelUuid(const QString &text)
{
    if (text.size() != kUuidLength) {
        return false;
    }
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (unit != u'-') {
                return false;
            }
        } else if (!isLowerHexDigit(unit)) {
            return false;
        }
    }
    // In 01234567-89ab-4cde-8f01-23456789abcd index 14 holds 4 and index 19 holds 8, so it passes;
    // a 6 at index 14 would fail.
    const char16_t version = text.at(14).unicode();
    const char16_t variant = text.at(19).unicode();
    return version >= u'1' && version <= u'5'
        && (variant == u'8' || variant == u'9' || variant == u'a' || variant == u'b');
}

QString tarnelUuid(const Json &value)
{
    if (value.is_string()) {
        QString text = textOf(value);
        if (isTarnelUuid(text)) {
            return text;
        }
    }
    refuseIdentifier(u"Identiteta povezave Tarnel ni veljavna.");
}

QString tarnelDestinationId(const Json &value)
{
    if (value.is_string()) {
        QString text = textOf(value);
        // std::all_of is true for an empty range, so emptiness needs its own test.
        const bool allowed = !text.isEmpty() && text.size() <= kMaxDestinationIdLength
            && std::all_of(text.cbegin(), text.cend(),
                [](QChar character) { return isDestinationCharacter(character.unicode()); });
        if (allowed && text != u"." && text != u"..") {
            return text;
        }
    }
    refuseIdentifier(u"Ciljna identiteta Korvane ni veljavna.");
}

QString tarnelName(const Json &value)
{
    if (value.is_string()) {
        const QString text = textOf(value);
        // Tested before trimming, so a name ending in a newline is refused, not quietly repaired.
        const bool hasControl = std::any_of(text.cbegin(), text.cend(),
            [](QChar character) { return character.unicode() <= 0x1f; });
        QString trimmed = trimmedText(text);
        if (!hasControl && !trimmed.isEmpty() && trimmed.size() <= kMaxNameLength) {
            return trimmed;
        }
    }
    refuseIdentifier(u"Ime projekta in vsakega prostora mora vsebovati od 1 do 80 znakov.");
}

QString newTarnelConnectionId(const SecureRandomSource &source)
{
    return makeUuidV4(source);
}

} // namespace korvane
