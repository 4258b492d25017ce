/*
 * Trims, cuts and lower-cases record text one UTF-16 code unit at a time; each function returns
 * its result and leaves the caller's string as it was.
 */
#include "base/text.h"

namespace korvane {

bool isTrimWhitespace(char16_t unit)
{
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0
        || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029
        || unit == 0x202F || unit == 0x205F || unit == 0x3000 || unit == 0xFEFF;
}

QString trimmedText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimWhitespace(text.at(begin).unicode())) {
        ++begin;
    }
    // For text of white space only, the first loop has already brought begin up to end, so this
    // one stops at once and the result is empty.
    while (end > begin && isTrimWhitespace(text.at(end - 1).unicode())) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString cutText(const QString &text, qsizetype maxUnits)
{
    if (maxUnits <= 0) {
        return QString();
    }
    if (text.size() <= maxUnits) {
        return text;
    }
    qsizetype length = maxUnits;
    // With maxUnits 3 and a pair at indexes 2 and 3, the length becomes 2. The size check above
    // guarantees that index length exists.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate()) {
        --length;
    }
    return text.left(length);
}

QString asciiLower(QString text)
{
    for (QChar &character : text) {
        if (character >= u'A' && character <= u'Z') {
            character = QChar(character.unicode() + (u'a' - u'A'));
        }
    }
    return text;
}

} // namespace korvane
