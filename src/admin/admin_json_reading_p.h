#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// The strict reading shared by the administration readers: a key that is missing or null is
// absent, texts are bounded in UTF-16 code units, and dates follow one profile.

// The value of `key` in the object `row`, or none when the key is missing or null.
const Json *adminField(const Json &row, const char *key);

// Whether the text holds a control character (U+0000 to U+001F, U+007F); tab, LF and CR count
// only without `allowLineBreaks`.
bool hasAdminControlCharacter(const QString &text, bool allowLineBreaks = false);

// The value as text when it is a JSON string of `minimum` to `maximum` code units.
std::optional<QString> adminText(const Json *value, qsizetype minimum, qsizetype maximum);

// The value when it is a JSON integer of 0 or more that fits 64 bits.
std::optional<qint64> adminCount(const Json *value);

// A date of the backend: at most 40 characters of "YYYY-MM-DDTHH:MM:SS", an optional fraction
// of 1 to 6 digits and "Z" or ±HH:MM, a year from 1, a real calendar day and a time within
// the day (the base's strict reader), held in UTC. Anything else gives none.
std::optional<Instant> readAdminTimestamp(const QString &text);

} // namespace korvane
