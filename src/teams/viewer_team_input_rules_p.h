#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "teams/viewer_team_invitation.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>
#include <QString>

// The team service's checks of its own arguments (each failure a ViewerTeamException of kind
// invalidInput, raised before anything is sent) and of what the backend answers (kind
// invalidData).
namespace korvane::team_rules {

inline constexpr qsizetype kMaxSelection = 200;
inline constexpr qsizetype kMaxTeamName = 80;
inline constexpr qsizetype kMaxEmail = 254;

// Any form of UUID.
const QString &idArgument(const QString &id);
// An owner id, a project id of [A-Za-z0-9._-]{1,100} other than "." and "..", and an end of
// access (none, or after `now`).
void checkProjectReference(const ViewerTeamProjectRef &project, const Instant &now);
// 1 to 200 references with different project keys, each checked, as the JSON array the
// backend takes.
Json projectSelection(const QList<ViewerTeamProjectRef> &projects, const Instant &now);
// Trimmed and lower-cased, at most 254 characters, without control characters, with one "@"
// between non-blank parts and a dot in the domain: what is sent and compared.
QString emailArgument(const QString &email);
// Trimmed, 1 to 80 characters, without control characters (U+0000..U+001F, U+007F).
QString teamName(const QString &name);

// An object whose "updated" is a JSON boolean; its value is not examined.
void acknowledgement(const Json &reply);
// The same references, by owner id, project id and end of access, as asked.
void sameSelection(
    const QList<ViewerTeamProjectRef> &answered, const QList<ViewerTeamProjectRef> &asked);
bool sameId(const QString &left, const QString &right);

} // namespace korvane::team_rules
