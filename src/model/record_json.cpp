/*
 * Turns fields of a JSON object into typed values, and typed values back into JSON. The readers go
 * through one lookup that treats null as missing, then check the type before converting, so a
 * mismatch surfaces as a FormatException with the key and not as an error of the JSON library. The
 * optional and fallback variants apply to absent values; a value of the wrong type still throws,
 * except in isTrue(). Pointers and references handed out point into the caller's JSON and live no
 * longer than it does.
 */
#include "model/record_json_p.h"

#include "base/failure.h"

#include <cmath>
#include <limits>

namespace korvane::recordjson {

namespace {

// Does not return, which is why callers may dereference the value right after the check without an
// else branch. A wrong label reads: "label" must be a string.
[[noreturn]] void typeFailure(const char *key, const char *expected)
{
    throw FormatException(
        QStringLiteral("\"%1\" must be %2.").arg(QLatin1String(key), QLatin1String(expected)));
}

// Descends through arrays and objects to find values that JSON text cannot hold. The library would
// write NaN or infinity as null without complaint, so they have to be caught before writing.
bool isEncodable(const Json &value)
{
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        for (const Json &item : value) {
            if (!isEncodable(item)) {
                return false;
            }
        }
    }
    return !value.is_binary() && !value.is_discarded();
}

} // namespace

const Json *member(const Json &object, const char *key)
{
    // On a value that is not an object, find() gives end(), so the result is nullptr there too.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json &requireObject(const Json &value, const char *what)
{
    if (!value.is_object()) {
        throw FormatException(QStringLiteral("%1 must be an object.").arg(QLatin1String(what)));
    }
    // Hands back the argument itself, so a temporary passed in must not be held through the
    // result.
    return value;
}

QString requiredString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        typeFailure(key, "a string");
    }
    return qStringFromJson(*value);
}

std::optional<QString> optionalString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        typeFailure(key, "a string");
    }
    return qStringFromJson(*value);
}

QString stringOr(const Json &object, const char *key, const QString &fallback)
{
    // An empty string in the JSON is a value and is kept; it does not bring in the fallback.
    return optionalString(object, key).value_or(fallback);
}

bool isInteger(const Json &value)
{
    // The library keeps large positive integers as unsigned. 9223372036854775807 still passes,
    // while 9223372036854775808 is refused, as it would turn negative in a qint64.
    return value.is_number_integer()
        && (!value.is_number_unsigned()
            || value.get<std::uint64_t>()
                <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()));
}

qint64 requiredInteger(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr || !isInteger(*value)) {
        typeFailure(key, "an integer");
    }
    return value->get<qint64>();
}

qint64 integerOr(const Json &object, const char *key, qint64 fallback)
{
    // The fallback is chosen by absence alone; 7.5 or "7" under the key goes on to
    // requiredInteger() and throws.
    return member(object, key) == nullptr ? fallback : requiredInteger(object, key);
}

double requiredNumber(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr || !value->is_number()) {
        typeFailure(key, "a number");
    }
    // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
    return value->get<double>();
}

std::optional<double> optionalNumber(const Json &object, const char *key)
{
    if (member(object, key) == nullptr) {
        return std::nullopt;
    }
    return requiredNumber(object, key);
}

bool boolOr(const Json &object, const char *key, bool fallback)
{
    const Json *value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    // Strict, unlike isTrue(): 1 or "true" throws instead of being read as a boolean or replaced
    // by the fallback.
    if (!value->is_boolean()) {
        typeFailure(key, "a boolean");
    }
    return value->get<bool>();
}

bool isTrue(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

Instant requiredTime(const Json &object, const char *key)
{
    // Two different failures are possible: a value that is no string is reported by
    // requiredString(), a string that does not parse by the check below.
    const std::optional<Instant> time = parseIso8601(requiredString(object, key));
    if (!time) {
        typeFailure(key, "an ISO-8601 time");
    }
    return *time;
}

QStringList stringList(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_array()) {
        typeFailure(key, "an array of strings");
    }
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &item : *value) {
        // One bad element fails the whole list. A null element is bad as well, although null in
        // place of the list means empty.
        if (!item.is_string()) {
            typeFailure(key, "an array of strings");
        }
        texts.append(qStringFromJson(item));
    }
    return texts;
}

const Json *objectArray(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value == nullptr) {
        return nullptr;
    }
    if (!value->is_array()) {
        typeFailure(key, "an array of objects");
    }
    // Checks every element up front, so callers can read members of the items without testing
    // their type again.
    for (const Json &item : *value) {
        if (!item.is_object()) {
            typeFailure(key, "an array of objects");
        }
    }
    return value;
}

const Json &requiredObjectArray(const Json &object, const char *key)
{
    const Json *value = objectArray(object, key);
    if (value == nullptr) {
        typeFailure(key, "an array of objects");
    }
    return *value;
}

std::optional<qsizetype> encodedJsonSize(const Json &value)
{
    if (!isEncodable(value)) {
        return std::nullopt;
    }
    return jsonByteSize(value);
}

Json timeJson(const Instant &instant)
{
    return jsonString(formatIso8601Utc(instant));
}

Json optionalStringJson(const std::optional<QString> &text)
{
    // Writes an explicit null instead of dropping the key; member() reads both as absent, so the
    // value survives a round trip.
    return text ? jsonString(*text) : Json(nullptr);
}

Json stringListJson(const QStringList &texts)
{
    // Starts as an array because a default Json is null, and an empty list has to come out as [].
    Json list = Json::array();
    for (const QString &text : texts) {
        list.push_back(jsonString(text));
    }
    return list;
}

} // namespace korvane::recordjson
