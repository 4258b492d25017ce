/*
 * Makes a file name stem from free text in steps whose order matters. Unwanted characters are
 * replaced before white space is collapsed, so tabs and line breaks turn into the replacement, not
 * into a blank. The device name prefix goes in before the cut and so counts towards the length.
 * The result can be empty, as for ". .", and callers must expect that.
 */
#include "base/file_name_stem.h"

#include "base/service_failures.h"
#include "base/text.h"

#include <QRegularExpression>

namespace korvane {

namespace {

bool isReplaced(char16_t unit)
{
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        break;
    }
    // Control characters, and the Unicode marks that change text direction, which could make a
    // name display in another order than it is stored.
    return unit <= 0x1F || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E)
        || (unit >= 0x2066 && unit <= 0x2069);
}

bool isDotOrBlank(QChar character)
{
    return character == u'.' || character == u' ';
}

// Dots and blanks go in any mixture: "a. ." gives "a". The end is stripped in either case, the
// start only with `front`.
QString stripDotsAndBlanks(const QString &text, bool front)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (front && begin < end && isDotOrBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isDotOrBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString collapseWhiteSpace(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (QChar character : text) {
        if (isTrimWhitespace(character.unicode())) {
            inRun = true;
            continue;
        }
        // A blank is written only once a kept character follows, so runs at either end vanish: "
        // a   b " gives "a b".
        if (inRun && !collapsed.isEmpty()) {
            collapsed.append(u' ');
        }
        inRun = false;
        collapsed.append(character);
    }
    return collapsed;
}

bool startsWithDeviceName(const QString &text)
{
    // A device name counts only when a dot or the end follows, blanks between allowed: "con" and
    // "con .txt" match, "console" doesn't. The pattern is lower case because the text is lowered
    // first.
    static const QRegularExpression device(QStringLiteral(
        "^(?:con|prn|aux|nul|com[1-9\u00B9\u00B2\u00B3]|lpt[1-9\u00B9\u00B2\u00B3]|conin\\$"
        "|conout\\$) *(?:\\.|\\z)"));
    return device.match(asciiLower(text)).hasMatch();
}

// Copies code points while the length stays within the budget; lone surrogates are dropped.
QString cutCodePoints(const QString &text, int budget)
{
    QString cut;
    qsizetype index = 0;
    while (index < text.size()) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate() && index + 1 < text.size()
            && text.at(index + 1).isLowSurrogate()) {
            // A surrogate pair is kept whole or left out: with a budget of 3, "ab" and a pair give
            // "ab".
            if (cut.size() + 2 > budget) {
                break;
            }
            cut.append(unit);
            cut.append(text.at(index + 1));
            index += 2;
            continue;
        }
        ++index;
        if (unit.isSurrogate()) {
            continue;
        }
        if (cut.size() + 1 > budget) {
            break;
        }
        cut.append(unit);
    }
    return cut;
}

} // namespace

QString safeFileNameStem(const QString &text, int maximumLength, QChar replacement)
{
    if (maximumLength < 1) {
        throw ArgumentFailure(ArgumentFailureKind::valueOutOfRange,
            QStringLiteral("maximumLength must be at least 1."));
    }
    QString replaced = text;
    for (QChar &character : replaced) {
        if (isReplaced(character.unicode())) {
            character = replacement;
        }
    }
    QString stem = stripDotsAndBlanks(collapseWhiteSpace(replaced), true);
    if (startsWithDeviceName(stem)) {
        stem.prepend(u'_');
    }
    // The cut can leave a blank or dot at the end: "ab cd" cut to 3 is "ab ", which becomes "ab".
    // The start was stripped before.
    return stripDotsAndBlanks(cutCodePoints(stem, maximumLength), false);
}

} // namespace korvane
