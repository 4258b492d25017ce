/*
 * Reads single values out of backend JSON and gives none for whatever breaks a rule, instead of
 * throwing or converting. adminField yields a pointer into the row, or null, and adminText and
 * adminCount accept that null, so the calls can be nested without a check between them. The
 * pointer is valid while the row lives unchanged.
 */
#include "admin/admin_json_reading_p.h"

#include <QRegularExpression>

namespace korvane {

namespace {

constexpr qsizetype kMaxTimestampLength = 40;

} // namespace

const Json *adminField(const Json &row, const char *key)
{
    if (!row.is_object()) {
        return nullptr;
    }
    const auto found = row.find(key);
    return found == row.end() || found->is_null() ? nullptr : &*found;
}

bool hasAdminControlCharacter(const QString &text, bool allowLineBreaks)
{
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (allowLineBreaks && (unit == u'\t' || unit == u'\n' || unit == u'\r')) {
            continue;
        }
        if (unit <= 0x1f || unit == 0x7f) {
            return true;
        }
    }
    return false;
}

std::optional<QString> adminText(const Json *value, qsizetype minimum, qsizetype maximum)
{
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    const QString text = qStringFromJson(*value);
    if (text.size() < minimum || text.size() > maximum) {
        return std::nullopt;
    }
    return text;
}

std::optional<qint64> adminCount(const Json *value)
{
    if (!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    // The library stores integers as signed or unsigned. An unsigned value above the signed
    // maximum, such as 9223372036854775808, would not fit the result and gives none.
    if (value->is_number_unsigned()) {
        const auto count = value->get<quint64>();
        return count <= quint64(std::numeric_limits<qint64>::max()) ? std::optional(qint64(count))
                                                                    : std::nullopt;
    }
    const auto count = value->get<qint64>();
    return count >= 0 ? std::optional(count) : std::nullopt;
}

std::optional<Instant> readAdminTimestamp(const QString &text)
{
    // ASCII digits only: QRegularExpression's \d would take any script's digits.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:\\.[0-9]{1,6})?"
                       "(?:Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (text.size() > kMaxTimestampLength) {
        return std::nullopt;
    }
    const auto match = pattern.match(text);
    // The pattern also matches year 0000, which is refused here. It checks digits but not ranges,
    // so month 13 gets as far as parseStrictIso8601.
    if (!match.hasMatch() || match.captured(1).toInt() < 1) {
        return std::nullopt;
    }
    return parseStrictIso8601(text);
}

} // namespace korvane
