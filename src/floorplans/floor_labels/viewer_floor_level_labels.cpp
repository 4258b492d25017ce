/*
 * Shortens free-text floor names to labels by putting the trimmed, lower-case name through a fixed
 * order of tests: words for the ground floor, basement and attic, a number in digits, a written
 * Roman numeral, an ordinal word, a general word for a floor, and last the initials. The first
 * test that matches decides, so moving one changes labels. The function for whole lists owns the
 * running count that unnumbered floors fall back on and passes it in as a callback, so a label can
 * depend on the floors before it.
 */
#include "floorplans/floor_labels/viewer_floor_level_labels.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace korvane {

namespace {

// Above this the Roman numerals of the app (no overlines) have no letters.
constexpr qint64 kLargestRomanNumeral = 3999;

bool startsWithAny(const QString &text, std::initializer_list<const char16_t *> stems)
{
    for (const char16_t *stem : stems) {
        if (text.startsWith(QString::fromUtf16(stem))) {
            return true;
        }
    }
    return false;
}

bool isAny(const QString &text, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (text == QString::fromUtf16(name)) {
            return true;
        }
    }
    return false;
}

QString ordinalLabel(qint64 number)
{
    return viewerRomanNumeral(number) + QLatin1Char('.');
}

// The first signed whole number in the name, as its label; none without a number.
std::optional<QString> numberLabel(const QString &lowerName)
{
    // Finds digits anywhere in the name, so "2. nadstropje" and "nadstropje 2" both give "II.".
    static const QRegularExpression number(QStringLiteral("-?[0-9]+"));
    const QRegularExpressionMatch match = number.match(lowerName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString digits = match.captured();
    bool fits = false;
    const qint64 value = digits.toLongLong(&fits);
    if (!fits) {
        // Too long for 64 bits: far above the numerals, so the number stays as written.
        const bool negative = digits.startsWith(QLatin1Char('-'));
        QString magnitude = negative ? digits.mid(1) : digits;
        // Stops at the last digit, so the magnitude never becomes empty.
        while (magnitude.size() > 1 && magnitude.startsWith(QLatin1Char('0'))) {
            magnitude.remove(0, 1);
        }
        return negative ? QLatin1Char('-') + magnitude : magnitude + QLatin1Char('.');
    }
    // Zero and negative values leave here because they have no Roman form: 0 is the ground floor,
    // and -1 stays "-1" without a full stop.
    if (value == 0) {
        return QStringLiteral("P");
    }
    if (value < 0) {
        return QString::number(value);
    }
    return ordinalLabel(value);
}

// Accepts a numeral only at the start, or after "nadstropje", and only with its full stop: "iv.
// nadstropje" gives "IV.". Without the stop, ordinary words made of these letters would pass. The
// letters are kept as written, not checked as a numeral.
std::optional<QString> writtenNumeralLabel(const QString &lowerName)
{
    static const QRegularExpression numeral(
        QStringLiteral("^(?:nadstropje\\s+)?([ivxlcdm]+)\\.(?:\\s|$)"));
    const QRegularExpressionMatch match = numeral.match(lowerName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toUpper() + QLatin1Char('.');
}

// Compares stems so that the endings may vary: "drugo nadstropje" gives "II.". No stem is a prefix
// of another, so their order does not matter.
std::optional<QString> ordinalWordLabel(const QString &lowerName)
{
    static const std::array<std::pair<const char16_t *, qint64>, 12> stems{ {
        { u"prv", 1 },
        { u"drug", 2 },
        { u"tret", 3 },
        { u"četrt", 4 },
        { u"cetrt", 4 },
        { u"pet", 5 },
        { u"šest", 6 },
        { u"sest", 6 },
        { u"sedm", 7 },
        { u"osm", 8 },
        { u"devet", 9 },
        { u"deset", 10 },
    } };
    for (const auto &[stem, number] : stems) {
        if (lowerName.startsWith(QString::fromUtf16(stem))) {
            return ordinalLabel(number);
        }
    }
    return std::nullopt;
}

// The first `count` code points of `word`, never half a surrogate pair.
QString leadingCodePoints(const QString &word, int count)
{
    QString result;
    int index = 0;
    for (int taken = 0; taken < count && index < word.size(); ++taken) {
        const int length = word.at(index).isHighSurrogate() && index + 1 < word.size() ? 2 : 1;
        result += word.mid(index, length);
        index += length;
    }
    return result;
}

// Needs at least one word, which the caller ensures by dealing with the empty name first. One word
// gives its first two characters, more give the initials of the first two: "garaža" becomes "GA",
// "stara garaža" becomes "SG".
QString initialsLabel(const QString &trimmedName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmedName.split(blanks, Qt::SkipEmptyParts);
    if (words.size() == 1) {
        return leadingCodePoints(words.first(), 2).toUpper();
    }
    return (leadingCodePoints(words.at(0), 1) + leadingCodePoints(words.at(1), 1)).toUpper();
}

} // namespace

// Takes the largest value that still fits, again and again: 1994 gives M, CM, XC, IV. This needs
// the table in descending order with the subtractive pairs in it. Zero or less gives an empty
// string.
QString viewerRomanNumeral(qint64 number)
{
    if (number > kLargestRomanNumeral) {
        return QString::number(number);
    }
    static const std::array<std::pair<qint64, const char *>, 13> pairs{ {
        { 1000, "M" },
        { 900, "CM" },
        { 500, "D" },
        { 400, "CD" },
        { 100, "C" },
        { 90, "XC" },
        { 50, "L" },
        { 40, "XL" },
        { 10, "X" },
        { 9, "IX" },
        { 5, "V" },
        { 4, "IV" },
        { 1, "I" },
    } };
    QString numeral;
    for (const auto &[value, letters] : pairs) {
        while (number >= value) {
            numeral += QLatin1String(letters);
            number -= value;
        }
    }
    return numeral;
}

QString viewerFloorLabel(const QString &name, const std::function<qint64()> &nextOrdinal)
{
    const QString trimmed = name.trimmed();
    const QString lower = trimmed.toLower();
    // The one-letter names must match whole; as prefixes, "p" would also catch "prvo nadstropje".
    if (startsWithAny(lower, { u"pritlič", u"pritlic" })
        || isAny(lower, { u"p", u"ground floor" })) {
        return QStringLiteral("P");
    }
    if (lower.startsWith(QStringLiteral("klet")) || lower == QStringLiteral("k")) {
        return QStringLiteral("K");
    }
    if (startsWithAny(lower, { u"mansard", u"podstreš", u"podstres" })
        || isAny(lower, { u"m", u"attic" })) {
        return QStringLiteral("M");
    }
    // Drawn before the name's own number is looked for, so numbered floors advance the count too:
    // "1. nadstropje" followed by plain "nadstropje" gives "I." and "II.".
    const qint64 fallbackOrdinal = nextOrdinal();
    if (const auto label = numberLabel(lower)) {
        return *label;
    }
    if (const auto label = writtenNumeralLabel(lower)) {
        return *label;
    }
    if (const auto label = ordinalWordLabel(lower)) {
        return *label;
    }
    if (lower.isEmpty()
        || (lower.contains(QStringLiteral("nadstrop"))
            || lower.contains(QString::fromUtf16(u"etaž"))
            || lower.contains(QStringLiteral("etaz")))) {
        return ordinalLabel(fallbackOrdinal);
    }
    return initialsLabel(trimmed);
}

QList<ViewerFloorLevelLabel> viewerFloorLevelLabels(const QList<KorvaneFloorLevel> &floors)
{
    qint64 ordinal = 0;
    const auto nextOrdinal = [&ordinal] { return ++ordinal; };
    QList<ViewerFloorLevelLabel> labels;
    for (const KorvaneFloorLevel &floor : floors) {
        const QString label = viewerFloorLabel(floor.name, nextOrdinal);
        // A repeated id has already drawn its ordinal by now: ids a, b, a, all named "nadstropje",
        // end as a "III." and b "II.".
        auto same = std::find_if(labels.begin(), labels.end(),
            [&](const ViewerFloorLevelLabel &entry) { return entry.floorId == floor.id; });
        if (same != labels.end()) {
            same->label = label;
        } else {
            labels.append({ floor.id, label });
        }
    }
    return labels;
}

} // namespace korvane
