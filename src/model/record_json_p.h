#pragma once

// Reading the project records' JSON fields. Not part of the model's API.
//
// A missing key and null are alike. A value of another JSON type fails with a
// FormatException that names the key; the callers (package reader, drafts, cloud) wrap it
// into their own failures.

#include "base/instant.h"
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::recordjson {

// The value under key, or nullptr when the key is missing or null.
const Json *member(const Json &object, const char *key);

// Throws unless the value is a JSON object.
const Json &requireObject(const Json &value, const char *what);

QString requiredString(const Json &object, const char *key);
std::optional<QString> optionalString(const Json &object, const char *key);
QString stringOr(const Json &object, const char *key, const QString &fallback = {});

// Integers are JSON integers: 7.0 is not one.
bool isInteger(const Json &value);
qint64 requiredInteger(const Json &object, const char *key);
qint64 integerOr(const Json &object, const char *key, qint64 fallback);

// Integers and reals alike, as reals.
double requiredNumber(const Json &object, const char *key);
std::optional<double> optionalNumber(const Json &object, const char *key);

bool boolOr(const Json &object, const char *key, bool fallback);
// True only for the boolean true; any other value, of whatever type, is false.
bool isTrue(const Json &object, const char *key);

// An ISO-8601 text, returned as parsed (local or UTC as the text says).
Instant requiredTime(const Json &object, const char *key);

// An optional array of strings; missing or null gives an empty list.
QStringList stringList(const Json &object, const char *key);

// An optional array whose elements must be objects; missing or null gives nullptr.
const Json *objectArray(const Json &object, const char *key);
// The same, but the key is required.
const Json &requiredObjectArray(const Json &object, const char *key);

// Size of a value as the UTF-8 bytes of its compact JSON form; nothing when the value
// cannot be written as JSON (a number that is not finite).
std::optional<qsizetype> encodedJsonSize(const Json &value);

Json timeJson(const Instant &instant);
Json optionalStringJson(const std::optional<QString> &text);
Json stringListJson(const QStringList &texts);

} // namespace korvane::recordjson
