/*
 * Turns JSON values and row members into checked C++ values, and tests the form of ids and storage
 * paths. The member readers start from memberOrNull, so a missing key, an explicit null and a row
 * that is not an object look alike to them. They differ in how they treat a wrong value: the
 * require readers throw a FormatException worded for a cloud backup, the typed and optional ones a
 * JsonTypeError, and rowTextOrNone returns none.
 */
#include "cloud/library/cloud_row_reading_p.h"

#include "model/json_type_error.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

const QString kMissingPrefix = QStringLiteral("Cloud backup is missing ");
const QString kInvalidPrefix = QStringLiteral("Cloud backup contains invalid ");

QString keyText(const char *key)
{
    return QString::fromLatin1(key);
}

[[noreturn]] void failMissing(const char *key)
{
    throw FormatException(kMissingPrefix + keyText(key) + u'.');
}

[[noreturn]] void failInvalid(const char *key)
{
    throw FormatException(kInvalidPrefix + keyText(key) + u'.');
}

// Reads as one sentence: key "item_id" with expected "a text" gives "item_id is not a text."
[[noreturn]] void failType(const char *key, const char *expected)
{
    throw JsonTypeError(keyText(key) + QStringLiteral(" is not ") + keyText(expected) + u'.');
}

} // namespace

std::optional<qint64> exactInt(const Json &value)
{
    // The JSON library also counts unsigned numbers as integers, so the range is tested first:
    // 9223372036854775808 would otherwise turn negative in the conversion.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // Beyond 2^63 a double no longer converts; such sizes are refused anyway.
        if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) >= 9.2e18) {
            // 2.0 gives 2 and 2.5 gives none. The bound lies a little under 2^63, so a real of
            // 9.21e18 is refused although the same number written as an integer passes.
            return std::nullopt;
        }
        return static_cast<qint64>(real);
    }
    return std::nullopt;
}

bool isCloudUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

// Neither UUID test implies the other: this one takes any version and variant digit, so an
// all-zero id passes here and fails isCloudUuid, while an upper-case id does the opposite.
bool isLowerCaseUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$"));
    return pattern.match(text).hasMatch();
}

// "." and ".." consist of allowed characters and pass, so a caller that uses the id as a path
// segment must exclude them itself.
bool isSafeCloudId(const QString &text, int maximum)
{
    if (text.isEmpty() || text.size() > maximum) {
        return false;
    }
    for (const QChar unit : text) {
        const char16_t c = unit.unicode();
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool isSafeStoragePath(const QString &path)
{
    if (path.contains(u'\\') || path.startsWith(u'/') || path.contains(QStringLiteral("//"))) {
        return false;
    }
    // Whole segments are compared, so "a/../b" is refused while "a..b" stays legal. An empty path
    // passes; callers also compare the path with the layout they expect.
    const QStringList segments = path.split(u'/');
    return !segments.contains(QStringLiteral(".")) && !segments.contains(QStringLiteral(".."));
}

const Json &memberOrNull(const Json &row, const char *key)
{
    // Static, so the returned reference stays valid. A reference to a found member lives only as
    // long as the row does.
    static const Json null;
    if (!row.is_object()) {
        return null;
    }
    const auto found = row.find(key);
    return found == row.end() ? null : *found;
}

QString requireRowText(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    // A value of another type is reported as missing too, so a number under "id" gives "Cloud
    // backup is missing id."
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) {
        failMissing(key);
    }
    return qStringFromJson(value);
}

qint64 requireRowInteger(const Json &row, const char *key)
{
    const std::optional<qint64> value = exactInt(memberOrNull(row, key));
    if (!value) {
        failInvalid(key);
    }
    return *value;
}

Instant requireRowInstant(const Json &row, const char *key)
{
    const std::optional<Instant> parsed = parseIso8601(requireRowText(row, key));
    if (!parsed) {
        failInvalid(key);
    }
    return *parsed;
}

std::optional<QString> rowTextOrNone(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    if (!value.is_string()) {
        return std::nullopt;
    }
    return qStringFromJson(value);
}

std::optional<QString> optionalRowText(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    // Null has to be sorted out before the type test, which would otherwise report it as a wrong
    // type.
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        failType(key, "a text");
    }
    return qStringFromJson(value);
}

QString typedRowText(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    if (!value.is_string()) {
        failType(key, "a text");
    }
    return qStringFromJson(value);
}

qint64 typedRowInteger(const Json &row, const char *key)
{
    const Json &value = memberOrNull(row, key);
    // Stricter than exactInt, which would accept 2.0. An integer above INT64_MAX counts as a wrong
    // type here.
    if (!value.is_number_integer()
        || (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))) {
        failType(key, "an integer");
    }
    return value.get<qint64>();
}

Json jsonInstant(const Instant &instant)
{
    return jsonString(formatIso8601Utc(instant));
}

Json jsonOptionalText(const std::optional<QString> &text)
{
    // None is written as an explicit null, which memberOrNull reports just like a missing key.
    return text ? jsonString(*text) : Json(nullptr);
}

} // namespace korvane
