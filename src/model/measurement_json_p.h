#pragma once

// Typed readers of the measurement document JSON. Each takes a value and a field label such
// as "line.id"; a failure is a FormatException whose message is the label followed by a fixed
// text. A missing key reads as null. Not part of the model's API.

#include "base/instant.h"
#include "base/json.h"
#include "model/measurement_enums.h"

#include <QString>

#include <optional>
#include <string_view>

namespace korvane::documentjson {

// The value under `key`, or null when the object has no such key.
const Json &field(const Json &object, std::string_view key);

// Throws JsonTypeError unless the value is an object.
const Json &requireObject(const Json &value, std::string_view label);

// A boolean, or `nullValue` for null; another type is a JsonTypeError.
bool readBool(const Json &value, std::string_view label, bool nullValue);

qint64 requiredInt(const Json &value, std::string_view label);
QString requiredString(const Json &value, std::string_view label);
QString requiredStringValue(const Json &value, std::string_view label);
std::optional<QString> optionalString(const Json &value, std::string_view label);
const Json &requiredList(const Json &value, std::string_view label);
const Json &optionalList(const Json &value, std::string_view label); // null gives []
Instant requiredDateTime(const Json &value, std::string_view label);
double finiteNumber(const Json &value, std::string_view label);
std::optional<double> optionalFiniteNumber(const Json &value, std::string_view label);

[[noreturn]] void failUnsupportedValue(std::string_view label);
[[noreturn]] void failNotString(std::string_view label);

template <typename Enum>
Enum enumByName(const Json &value, std::string_view label)
{
    if (!value.is_string()) {
        failNotString(label);
    }
    const std::optional<Enum> found = enumFromName<Enum>(value.get_ref<const std::string &>());
    if (!found) {
        failUnsupportedValue(label);
    }
    return *found;
}

template <typename Enum>
Enum optionalEnumByName(const Json &value, std::string_view label, Enum nullValue)
{
    return value.is_null() ? nullValue : enumByName<Enum>(value, label);
}

// The value named by a text, or nullopt for any other value (lenient presets and patterns).
template <typename Enum>
std::optional<Enum> lenientEnum(const Json &value)
{
    return value.is_string() ? enumFromName<Enum>(value.get_ref<const std::string &>())
                             : std::nullopt;
}

template <typename Enum>
Json enumJson(Enum value)
{
    return Json(std::string(enumName(value)));
}

inline Json optionalJson(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : Json();
}

} // namespace korvane::documentjson
