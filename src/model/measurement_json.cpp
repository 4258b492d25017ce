/*
 * Checks and converts JSON values one at a time, throwing at the first mismatch. A missing key
 * leaves `field` as null, so the required readers reject it while the optional ones turn it into
 * nullopt, an empty list or the caller's default. A wrong type gives JsonTypeError where an object
 * or a boolean is expected and FormatException through `failWith` elsewhere. Returned references
 * point into the caller's JSON or at a static constant, so they must not outlive that JSON.
 */
#include "model/measurement_json_p.h"

#include "base/text.h"
#include "model/json_type_error.h"

#include <cmath>
#include <limits>

namespace korvane::documentjson {

namespace {

[[noreturn]] void failWith(std::string_view label, const char *text)
{
    throw FormatException(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))
        + QLatin1String(text));
}

} // namespace

const Json &field(const Json &object, std::string_view key)
{
    // Static, because callers get a reference to it that has to survive the return.
    static const Json null;
    if (!object.is_object()) {
        return null;
    }
    const auto found = object.find(key);
    // Both arms are const lvalues, so this yields a reference and no temporary copy that would
    // dangle.
    return found == object.end() ? null : *found;
}

const Json &requireObject(const Json &value, std::string_view label)
{
    if (!value.is_object()) {
        throw JsonTypeError(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))
            + QLatin1String(" must be an object."));
    }
    return value;
}

bool readBool(const Json &value, std::string_view label, bool nullValue)
{
    // Only null takes the default; 0, 1 or "true" are refused below.
    if (value.is_null()) {
        return nullValue;
    }
    if (!value.is_boolean()) {
        throw JsonTypeError(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))
            + QLatin1String(" must be a boolean."));
    }
    return value.get<bool>();
}

qint64 requiredInt(const Json &value, std::string_view label)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_unsigned()
        && value.get<std::uint64_t>()
            <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
        return static_cast<qint64>(value.get<std::uint64_t>());
    }
    failWith(label, " must be an integer.");
}

QString requiredString(const Json &value, std::string_view label)
{
    if (!value.is_string()) {
        failWith(label, " must be a non-empty string.");
    }
    QString text = qStringFromJson(value);
    // The blank test only decides on rejection: accepted text is returned as read, surrounding
    // spaces included.
    if (isBlank(text)) {
        failWith(label, " must be a non-empty string.");
    }
    return text;
}

QString requiredStringValue(const Json &value, std::string_view label)
{
    if (!value.is_string()) {
        failWith(label, " must be a string.");
    }
    return qStringFromJson(value);
}

std::optional<QString> optionalString(const Json &value, std::string_view label)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    // Absent is fine but present and blank is not: an empty string still fails here.
    return requiredString(value, label);
}

const Json &requiredList(const Json &value, std::string_view label)
{
    if (!value.is_array()) {
        failWith(label, " must be a list.");
    }
    return value;
}

const Json &optionalList(const Json &value, std::string_view label)
{
    static const Json empty = Json::array();
    return value.is_null() ? empty : requiredList(value, label);
}

Instant requiredDateTime(const Json &value, std::string_view label)
{
    if (!value.is_string()) {
        failWith(label, " must be an ISO-8601 string.");
    }
    const std::optional<Instant> instant = parseIso8601(qStringFromJson(value));
    if (!instant) {
        failWith(label, " must be a valid ISO-8601 string.");
    }
    return *instant;
}

double finiteNumber(const Json &value, std::string_view label)
{
    if (!value.is_number()) {
        failWith(label, " must be a number.");
    }
    // Integers are accepted too and widened; beyond 2^53 a double can no longer hold every one
    // exactly.
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        failWith(label, " must be finite.");
    }
    return number;
}

std::optional<double> optionalFiniteNumber(const Json &value, std::string_view label)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    return finiteNumber(value, label);
}

// Lets the enum templates in the header reach `failWith`, which is local to this file.
void failUnsupportedValue(std::string_view label)
{
    failWith(label, " contains an unsupported value.");
}

void failNotString(std::string_view label)
{
    failWith(label, " must be a string.");
}

} // namespace korvane::documentjson
