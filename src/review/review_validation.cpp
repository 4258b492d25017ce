/*
 * Checks single values and throws ReviewException on the first fault. Where a check has two
 * overloads, the Json one tests the JSON type and then hands over to the one for the plain value,
 * so both paths share one rule. Readers go from object() through field() to a typed check, which
 * is where a required key that is missing, and so reads as null, gets refused.
 */
#include "review/review_validation.h"

#include "base/text.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane::ReviewValidation {

namespace {

bool matches(const QRegularExpression &pattern, const QString &value)
{
    return pattern.match(value).hasMatch();
}

// Both names consist of permitted characters, so the patterns in projectId and token let them
// through.
bool isDotName(const QString &value)
{
    return value == QLatin1String(".") || value == QLatin1String("..");
}

} // namespace

void invalid(ReviewFailure failure)
{
    throw ReviewException(failure);
}

QString string(const Json &value)
{
    if (!value.is_string()) {
        invalid();
    }
    return qStringFromJson(value);
}

// Tests the shape only, not the version or variant digits. Lower-casing makes later string
// comparisons independent of case.
QString uuid(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!matches(pattern, value)) {
        invalid();
    }
    return value.toLower();
}

QString uuid(const Json &value)
{
    return uuid(string(value));
}

QString sha(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!matches(pattern, value)) {
        invalid();
    }
    return value.toLower();
}

QString sha(const Json &value)
{
    return sha(string(value));
}

QString projectId(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    if (!matches(pattern, value) || isDotName(value)) {
        invalid();
    }
    return value;
}

QString projectId(const Json &value)
{
    return projectId(string(value));
}

QString token(const QString &value, qsizetype maxLength)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    if (value.isEmpty() || value.size() > maxLength || !matches(pattern, value)
        || isDotName(value)) {
        invalid();
    }
    return value;
}

QString token(const Json &value, qsizetype maxLength)
{
    return token(string(value), maxLength);
}

// Length is in UTF-16 units, so most emoji count as two. A text of spaces alone trims to empty and
// passes only with allowEmpty.
QString text(const QString &value, qsizetype maxLength, bool allowEmpty)
{
    if (value.size() > maxLength) {
        invalid();
    }
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0x7F) {
            invalid();
        }
    }
    const QString trimmed = trimmedText(value);
    if (trimmed.isEmpty() && !allowEmpty) {
        invalid();
    }
    return trimmed;
}

QString text(const Json &value, qsizetype maxLength, bool allowEmpty)
{
    return text(string(value), maxLength, allowEmpty);
}

double coordinate(double value)
{
    // Both range comparisons are false for NaN, so only isfinite stops it.
    if (!std::isfinite(value) || value < 0 || value > 1) {
        invalid();
    }
    return value == 0 ? 0.0 : value; // drops the sign of negative zero
}

double coordinate(const Json &value)
{
    if (!value.is_number()) {
        invalid();
    }
    return coordinate(value.get<double>());
}

qint64 version(qint64 value)
{
    if (value < 1) {
        invalid();
    }
    return value;
}

qint64 version(const Json &value)
{
    // Unsigned values are compared before the cast, because one above the qint64 maximum, such as
    // 9223372036854775808, would not fit.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>()
            > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            invalid();
        }
        return version(static_cast<qint64>(value.get<std::uint64_t>()));
    }
    // A number written as 1.0 is held as floating point and refused, although its value is whole.
    if (!value.is_number_integer()) {
        invalid();
    }
    return version(value.get<qint64>());
}

Instant timestamp(const QString &value)
{
    // The system's strict profile, and no year before 1970 as written.
    const std::optional<Instant> instant = parseStrictIso8601(value);
    // The year is read from the text, not from the instant: 1969-12-31T23:30:00-01:00 is refused
    // although it falls in 1970 in UTC.
    if (!instant || value.left(4).toInt() < 1970) {
        invalid();
    }
    return *instant;
}

Instant timestamp(const Json &value)
{
    return timestamp(string(value));
}

Json object(const Json &value)
{
    if (!value.is_object()) {
        invalid();
    }
    return value;
}

Json list(const Json &value, size_t maxLength)
{
    if (!value.is_array() || value.size() > maxLength) {
        invalid();
    }
    return value;
}

bool boolean(const Json &value)
{
    if (!value.is_boolean()) {
        invalid();
    }
    return value.get<bool>();
}

// Returns a reference into object, or to one shared null for a missing key, so object must outlive
// the result. The readers therefore keep the copy from object() in a local.
const Json &field(const Json &object, const char *key)
{
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

} // namespace korvane::ReviewValidation
