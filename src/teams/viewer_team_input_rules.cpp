/*
 * Checks team arguments before they are sent and replies after they arrive, throwing on the first
 * rule broken. A bad argument ends in refuseInput, a bad reply in invalidData, so the failure's
 * kind tells which side was wrong. Some checks also return the normalised value, and that result
 * is what must be sent.
 */
#include "teams/viewer_team_input_rules_p.h"

#include "base/text.h"
#include "cloud/viewer_team_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvane::team_rules {

namespace {

[[noreturn]] void refuseInput()
{
    throw ViewerTeamException(ViewerTeamFailure::invalidInput);
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
        [](QChar character) { return character.unicode() < 0x20 || character.unicode() == 0x7f; });
}

// Two missing ends are equal, but a missing end never equals a given one: unlimited access is not
// the same as limited access.
bool sameEnd(const std::optional<Instant> &left, const std::optional<Instant> &right)
{
    if (!left || !right) {
        return left.has_value() == right.has_value();
    }
    return left->isSameMoment(*right);
}

} // namespace

// Returns the caller's own string with its letter case kept, so the reference is valid only as
// long as the argument.
const QString &idArgument(const QString &id)
{
    static const QRegularExpression form(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!form.match(id).hasMatch()) {
        refuseInput();
    }
    return id;
}

void checkProjectReference(const ViewerTeamProjectRef &project, const Instant &now)
{
    static const QRegularExpression projectIdForm(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    idArgument(project.ownerId);
    // The pattern admits dots, so "." and ".." pass it and have to be excluded by name.
    if (!projectIdForm.match(project.projectId).hasMatch()
        || project.projectId == QLatin1String(".") || project.projectId == QLatin1String("..")) {
        refuseInput();
    }
    // An end equal to now is already over and is refused.
    if (project.expiresAt
        && project.expiresAt->microsecondsSinceEpoch <= now.microsecondsSinceEpoch) {
        refuseInput();
    }
}

Json projectSelection(const QList<ViewerTeamProjectRef> &projects, const Instant &now)
{
    if (projects.isEmpty() || projects.size() > kMaxSelection) {
        refuseInput();
    }
    QSet<QString> keys;
    Json selection = Json::array();
    for (const ViewerTeamProjectRef &project : projects) {
        checkProjectReference(project, now);
        // Owner ids differing only in case make one key, while project ids stay case-sensitive.
        // Two references to "plan" under "AB…" and "ab…" leave one key for two projects, and the
        // selection is refused.
        keys.insert(project.ownerId.toLower() + u'/' + project.projectId);
        selection.push_back(project.toJson());
    }
    if (keys.size() != projects.size()) {
        refuseInput();
    }
    return selection;
}

QString emailArgument(const QString &email)
{
    static const QRegularExpression form(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Normalised first, so that the length and the form are judged on the text that is returned.
    const QString normalised = trimmedText(email).toLower();
    if (normalised.size() > kMaxEmail || hasControlCharacter(normalised)
        || !form.match(normalised).hasMatch()) {
        refuseInput();
    }
    return normalised;
}

QString teamName(const QString &name)
{
    const QString trimmed = trimmedText(name);
    if (trimmed.isEmpty() || trimmed.size() > kMaxTeamName || hasControlCharacter(trimmed)) {
        refuseInput();
    }
    return trimmed;
}

void acknowledgement(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("updated") || !reply.at("updated").is_boolean()) {
        throw ViewerTeamException::invalidData();
    }
}

// Order is ignored. Equal sizes plus a match for each asked reference prove the same set only
// because projectSelection has already refused duplicates in what was asked.
void sameSelection(
    const QList<ViewerTeamProjectRef> &answered, const QList<ViewerTeamProjectRef> &asked)
{
    if (answered.size() != asked.size()) {
        throw ViewerTeamException::invalidData();
    }
    for (const ViewerTeamProjectRef &project : asked) {
        const bool echoed = std::any_of(
            answered.cbegin(), answered.cend(), [&](const ViewerTeamProjectRef &returned) {
                return sameId(returned.ownerId, project.ownerId)
                    && returned.projectId == project.projectId
                    && sameEnd(returned.expiresAt, project.expiresAt);
            });
        if (!echoed) {
            throw ViewerTeamException::invalidData();
        }
    }
}

bool sameId(const QString &left, const QString &right)
{
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

} // namespace korvane::team_rules
