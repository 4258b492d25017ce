#pragma once

#include "base/failure.h"
#include "base/instant.h"
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// Small readers shared by the cloud library's records. Rows come from the backend, the sync
// catalog and the local cache; all pass the same checks.

// The integer of a JSON number that is an integer, or a finite real with an integral value.
std::optional<qint64> exactInt(const Json &value);

// `^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$`, any letter case.
bool isCloudUuid(const QString &text);
// The lower-case form the backend writes: the archive and account folders use it.
bool isLowerCaseUuid(const QString &text);
// `^[A-Za-z0-9._-]{1,<maximum>}$`.
bool isSafeCloudId(const QString &text, int maximum);

// No backslash, no leading "/", no "//" and no segment "." or "..".
bool isSafeStoragePath(const QString &path);

// The member `key`, or null when it is missing.
const Json &memberOrNull(const Json &row, const char *key);

// A required non-empty text; otherwise FormatException "<missingPrefix><key>.".
QString requireRowText(const Json &row, const char *key);
// An integer or integral real; otherwise FormatException "Cloud backup contains invalid <key>.".
qint64 requireRowInteger(const Json &row, const char *key);
// A non-empty text that parses as a date-time; otherwise the missing text (not a text) or the
// invalid text (does not parse).
Instant requireRowInstant(const Json &row, const char *key);

// Text or null; another JSON type is a JsonTypeError.
std::optional<QString> optionalRowText(const Json &row, const char *key);
// Text, or none for a missing key, null or any other JSON type, for readers that word their
// own failure.
std::optional<QString> rowTextOrNone(const Json &row, const char *key);
// Text; a missing key, null or another JSON type is a JsonTypeError.
QString typedRowText(const Json &row, const char *key);
// A JSON integer (2.0 is not one); anything else is a JsonTypeError.
qint64 typedRowInteger(const Json &row, const char *key);

Json jsonInstant(const Instant &instant); // UTC ISO-8601 text
Json jsonOptionalText(const std::optional<QString> &text); // text or null

} // namespace korvane
