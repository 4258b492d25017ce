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
    if (value.is_null() && !required) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw ViewerTeamException::invalidData();
    }
    const QString written = QString::fromStdString(value.get<std::string>());
    const std::optional<Instant> parsed =
        written.size() <= 50 ? parseIso8601(written) : std::nullopt;
    if (!parsed) {
        throw ViewerTeamException::invalidData();
    }
    return parsed->toLocal();
}

} // namespace korvane::team_json
