#pragma once

#include <QString>

namespace korvane {

// White space for "trimmed" tests on record text: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF. It differs
// from QString::trimmed (which keeps U+FEFF). Trimmed values are for tests, never stored.
bool isTrimWhitespace(char16_t unit);
QString trimmedText(const QString &text);
inline bool isBlank(const QString &text)
{
    return trimmedText(text).isEmpty();
}

// Length in UTF-16 code units, the unit every text limit counts in.
inline qsizetype textLength(const QString &text)
{
    return text.size();
}

// The first maxUnits code units, shortened by one more when the cut would split a
// surrogate pair.
QString cutText(const QString &text, qsizetype maxUnits);

// The text with A–Z lower-cased and nothing else: patterns that compare ASCII letters without
// case must not see other characters fold into them (a Kelvin sign into "k", the long s into "s").
QString asciiLower(QString text);

} // namespace korvane
