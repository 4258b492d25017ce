#pragma once

#include "base/instant.h"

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

} // namespace korvane
