#pragma once

#include "teams/viewer_team_admin_snapshot.h"

#include <QList>
#include <QString>

namespace korvane {

// The Slovenian text of an access history action code; "Dostopi ekipe so posodobljeni" for a
// code it does not know.
QString viewerTeamAuditAction(const QString &code);

// The access history entries as the CSV file holds them: a byte order mark, the header row and
// one row per entry, ";" between quoted cells, CR LF after every row. A cell a spreadsheet
// would read as a formula (its text after leading white space begins with "=", "+", "@" or
// "-", or the cell begins with a tab or a line break) gets an apostrophe in front.
QString viewerTeamAuditCsv(const QList<ViewerTeamAuditEntry> &entries);

} // namespace korvane
