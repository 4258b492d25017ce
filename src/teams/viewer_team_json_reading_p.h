#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

// The strict readers every team record is read with; each failure is a ViewerTeamException
// of kind invalidData, nothing is repaired or defaulted.
namespace korvane::team_json {

// A JSON object; `what` names the value for nobody but the reader of the code.
const Json &object(const Json &value);
// A member of `object`, or null when it is missing.
const Json &member(const Json &object, const char *key);
// A string not empty after trimming, at most `maximum` characters (untrimmed), without
// U+0000..U+001F or U+007F; kept untrimmed.
QString text(const Json &object, const char *key, int maximum);
std::optional<QString> optionalText(const Json &object, const char *key, int maximum);
// A version 1-5 UUID, any letter case, kept as it came.
QString id(const Json &object, const char *key);
// Missing or null: none (a failure when `required`); else an ISO-8601 text of at most 50
// characters, held in local time.
std::optional<Instant> date(const Json &object, const char *key, bool required = false);

} // namespace korvane::team_json
