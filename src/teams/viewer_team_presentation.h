#pragma once

#include "base/instant.h"
#include "teams/viewer_team_enums.h"

#include <QList>
#include <QString>

namespace korvane {

// The most recipients one invitation form takes.
inline constexpr qsizetype kMaxViewerTeamRecipients = 20;

// The addresses typed into the invitation form, split on commas, semicolons and white space,
// trimmed, lower-cased and without repeats, in first-seen order. Fails with FormatException
// "Preveri vse e-poštne naslove." at the first malformed address, "Naenkrat lahko povabiš
// največ 20 oseb." at the 21st address, and "Vpiši vsaj en e-poštni naslov." for none.
QList<QString> parseViewerTeamRecipients(const QString &typed);

// The date of team screens in local time: day and month without leading zeros, the year,
// hours and minutes with two digits ("5. 3. 2025 09:07").
QString viewerTeamDate(const Instant &instant);

// A number of projects with the Slovenian noun its last two digits call for: "1 projekt",
// "2 projekta", "3 projekti", "5 projektov" (so "101 projekt" and "12 projektov").
QString viewerTeamProjectCount(qint64 count);

struct ViewerTeamInvitation;

// An invitation's acceptance as the team screens name it: "Vabljen" while pending with its
// expiry ahead, "Poteklo" once that passed or it expired, "Sprejeto", "Preklicano".
QString viewerTeamInvitationStatusLabel(const ViewerTeamInvitation &invitation, const Instant &now);

// A role as the team screens name it: "Lastnik", "Skrbnik" or "Član".
QString viewerTeamRoleLabel(ViewerTeamRole role);

// What the team screens say of an e-mail in `status`.
QString viewerTeamEmailStatusText(ViewerTeamEmailStatus status);

} // namespace korvane
