/*
 * Turns members of a JSON object into checked values, throwing invalidData when one does not fit.
 * Each reader fetches its value through member, which makes a missing key and an explicit null
 * look alike; the reader then decides whether null is a failure, none or a fallback. text is the
 * base for ids and e-mails, which add a pattern to its length and character checks.
 */
#include "teams/viewer_team_json_reading_p.h"

#include "cloud/viewer_team_exception.h"

#include <QRegularExpression>

namespace korvane::team_json {

const Json &object(const Json &value)
{
    if (!value.is_object()) {
        throw ViewerTeamException::invalidData();
    }
    return value;
}

const Json &member(const Json &object, const char *key)
{
    // Static, because the returned reference must outlive the call. A found member is likewise a
    // reference into the object, which the caller has to keep alive.
    static const Json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

QString text(const Json &object, const char *key, int maximum)
{
    const Json &value = member(object, key);
    if (!value.is_string()) {
        throw ViewerTeamException::invalidData();
    }
    const QString result = QString::fromStdString(value.get<std::string>());
    // Trimming serves only the emptiness test. The length counts surrounding blanks, so 79 letters
    // with two trailing spaces exceed a maximum of 80.
    if (result.trimmed().isEmpty() || result.size() > maximum) {
        throw ViewerTeamException::invalidData();
    }
    for (const QChar character : result) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7f) {
            throw ViewerTeamException::invalidData();
        }
    }
    return result;
}

std::optional<QString> optionalText(const Json &object, const char *key, int maximum)
{
    if (member(object, key).is_null()) {
        return std::nullopt;
    }
    return text(object, key, maximum);
}

// Narrower than team_rules::idArgument: the third group must start with 1 to 5 and the fourth with
// 8, 9, a or b, so a version 7 UUID passes there but fails here.
QString id(const Json &object, const char *key)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString result = text(object, key, 36);
    if (!form.match(result).hasMatch()) {
        throw ViewerTeamException::invalidData();
    }
    return result;
}

std::optional<Instant> date(const Json &object, const char *key, bool required)
{
    const Json &value = member(object, key);
    // When required, null falls through to the string check and is refused there.
    if (value.is_null() && !required) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw ViewerTeamException::invalidData();
    }
    const std::optional<Instant> parsed = parseStrictIso8601(qStringFromJson(value));
    if (!parsed) {
        throw ViewerTeamException::invalidData();
    }
    return parsed->toLocal();
}

Instant requiredDate(const Json &object, const char *key)
{
    // The dereference cannot meet an empty value, since required makes date throw instead of
    // returning none.
    return *date(object, key, true);
}

qint64 optionalInteger(const Json &object, const char *key, qint64 fallback, qint64 minimum)
{
    const Json &value = member(object, key);
    if (value.is_null()) {
        return fallback;
    }
    // A whole number written as 2.0 is a real in JSON, not an integer.
    if (value.is_number_unsigned()) {
        // Bounded while still unsigned: converted first, 18446744073709551615 would become -1,
        // which a negative minimum could let through.
        if (value.get<std::uint64_t>() > std::uint64_t(kMaxInteger)) {
            throw ViewerTeamException::invalidData();
        }
    } else if (!value.is_number_integer()) {
        throw ViewerTeamException::invalidData();
    }
    const qint64 number = value.get<qint64>();
    // Both bounds are inclusive, so kMaxInteger itself is accepted.
    if (number < minimum || number > kMaxInteger) {
        throw ViewerTeamException::invalidData();
    }
    return number;
}

bool boolean(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_boolean()) {
        throw ViewerTeamException::invalidData();
    }
    return value.get<bool>();
}

QString email(const Json &object, const char *key)
{
    // With Unicode properties \s also covers blanks such as U+3000, so they cannot hide inside an
    // address. Letter case is kept, unlike in team_rules::emailArgument.
    static const QRegularExpression form(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString result = text(object, key, 254);
    if (!form.match(result).hasMatch()) {
        throw ViewerTeamException::invalidData();
    }
    return result;
}

// There is no fallback role: a missing, null or unknown one fails, so access is never derived from
// a guess.
ViewerTeamRole role(const Json &object)
{
    const Json &value = member(object, "role");
    const std::optional<ViewerTeamRole> role =
        value.is_string() ? viewerTeamRoleFromWire(qStringFromJson(value)) : std::nullopt;
    if (!role) {
        throw ViewerTeamException::invalidData();
    }
    return *role;
}

ViewerTeamEmailStatus emailStatus(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    // Only absence means notSent; an unknown name or a non-string still fails.
    if (value.is_null()) {
        return ViewerTeamEmailStatus::notSent;
    }
    const std::optional<ViewerTeamEmailStatus> status =
        value.is_string() ? viewerTeamEmailStatusFromWire(qStringFromJson(value)) : std::nullopt;
    if (!status) {
        throw ViewerTeamException::invalidData();
    }
    return *status;
}

} // namespace korvane::team_json
