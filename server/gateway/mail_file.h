#pragma once

#include <QString>

namespace korvane::server {

class PgConnection;

// The development mailer: the letters of the outboxes (sign-up confirmations, team and app
// invitations) appended to one mbox file, where a developer or a test reads them. A deployment
// leaves the outboxes to its own mailer and runs without a mail file.
//
// Takes the letters no mailer has taken yet and appends them; letters the file could not take
// stay in their outboxes for the next delivery. Gives the number of letters written.
int deliverLettersToFile(PgConnection &connection, const QString &mailFile);

} // namespace korvane::server
