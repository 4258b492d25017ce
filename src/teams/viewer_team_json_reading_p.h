#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "cloud/viewer_team_exception.h"
#include "teams/viewer_team_enums.h"

#include <QList>
#include <QString>

#include <optional>

// The strict readers every team record is read with; each failure is a ViewerTeamException
// of kind invalidData, nothing is repaired or defaulted.
namespace korvane::team_json {

// Lists of team answers hold at most this many elements.
inline constexpr size_t kMaxListLength = 1000;
// Integers of team answers lie below this bound.
inline constexpr qint64 kMaxInteger = 1000000000;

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
// Missing or null: none (a failure when `required`); else a text of the strict ISO-8601
// profile (parseStrictIso8601), held in local time.
std::optional<Instant> date(const Json &object, const char *key, bool required = false);
Instant requiredDate(const Json &object, const char *key);
// Missing or null: `fallback`; else an integer (neither 2.5 nor 2.0) from `minimum` to
// kMaxInteger.
qint64 optionalInteger(
    const Json &object, const char *key, qint64 fallback = 0, qint64 minimum = 0);
// A JSON boolean.
bool boolean(const Json &object, const char *key);
// Text (254) with one "@" between non-blank parts and a dot in the domain.
QString email(const Json &object, const char *key = "email");

// "role": one of the wire names of ViewerTeamRole.
ViewerTeamRole role(const Json &object);
// Missing or null: notSent; else one of the wire names of ViewerTeamEmailStatus.
ViewerTeamEmailStatus emailStatus(const Json &object, const char *key);

// A JSON array of at most kMaxListLength elements, each read by `element`, in order.
template <typename Reader>
auto list(const Json &object, const char *key, Reader element)
{
    const Json &value = member(object, key);
    if (!value.is_array() || value.size() > kMaxListLength) {
        throw ViewerTeamException::invalidData();
    }
    QList<decltype(element(value))> result;
    result.reserve(qsizetype(value.size()));
    for (const Json &entry : value) {
        result.append(element(entry));
    }
    return result;
}

} // namespace korvane::team_json
