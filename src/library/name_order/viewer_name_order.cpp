#include "library/name_order/viewer_name_order.h"

#include "base/text.h"

#include <QList>

#include <algorithm>

namespace korvane {

namespace {

// A maximal run of ASCII digits, or of any other characters, of a lower-cased name.
struct NameRun
{
    QString text;
    bool isDigits = false;
};

bool isAsciiDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

QList<NameRun> runsOf(const QString &name)
{
    const QString text = trimmedText(name).toLower();
    QList<NameRun> runs;
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isAsciiDigit(text.at(start));
        qsizetype end = start + 1;
        while (end < text.size() && isAsciiDigit(text.at(end)) == digits) {
            ++end;
        }
        runs.append({ text.mid(start, end - start), digits });
        start = end;
    }
    return runs;
}

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Digit runs compare by value: leading zeros go, the shorter number is the smaller, and two of
// equal length compare digit by digit.
int compareDigitRuns(const QString &a, const QString &b)
{
    const auto significant = [](const QString &digits) {
        qsizetype first = 0;
        while (first < digits.size() && digits.at(first) == u'0') {
            ++first;
        }
        return QStringView(digits).mid(first);
    };
    const QStringView left = significant(a);
    const QStringView right = significant(b);
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    return sign(left.compare(right));
}

// Slovenian letters directly after their base letters (c is 2 * 'c' = 198, so č is 199);
// everything else weighs twice its code point, leaving those odd slots free.
qint64 weightOf(char32_t codePoint)
{
    switch (codePoint) {
    case U'\u010D': // č
        return 199;
    case U'\u0161': // š
        return 231;
    case U'\u017E': // ž
        return 245;
    default:
        return 2 * qint64(codePoint);
    }
}

// Other runs compare by the weights of their code points; a prefix orders first.
int compareTextRuns(const QString &a, const QString &b)
{
    const QList<uint> left = trimmedText(a).toLower().toUcs4();
    const QList<uint> right = trimmedText(b).toLower().toUcs4();
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const qint64 difference = weightOf(left.at(i)) - weightOf(right.at(i));
        if (difference != 0) {
            return sign(difference);
        }
    }
    return sign(qint64(left.size()) - qint64(right.size()));
}

} // namespace

int compareViewerNames(const QString &a, const QString &b)
{
    const QList<NameRun> left = runsOf(a);
    const QList<NameRun> right = runsOf(b);
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const NameRun &x = left.at(i);
        const NameRun &y = right.at(i);
        const int order = x.isDigits && y.isDigits ? compareDigitRuns(x.text, y.text)
                                                   : compareTextRuns(x.text, y.text);
        if (order != 0) {
            return order;
        }
    }
    return sign(qint64(left.size()) - qint64(right.size()));
}

} // namespace korvane
