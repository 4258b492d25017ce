#pragma once

namespace korvane::server {

class PgConnection;

// The step of the migrations that keep addresses canonical: rewrites the addresses stored
// before in another form (lower-cased text as typed: a Unicode domain, a trailing dot, a quoted
// local part) to their canonical form (email_address.h), which only the gateway computes. Its
// rules hold for every row, one already in the canonical form too, so that it may run again
// over what an earlier rule left:
// - Among the accounts of one mailbox, the one confirmed first, then the one created first,
//   keeps it and gets its canonical form. Another whose text is that form moves to the text
//   with its id after a "#", which names no mailbox (with a further "#" and a number where an
//   account holds that text already); any other keeps its text. Either signs in with its text,
//   and with its mailbox after the keeper (migration 0031). None is merged or deleted. Their
//   pending sign-ups go to the account that keeps the mailbox.
// - A team invitation names its mailbox, keeping the text typed for its answers; of pending
//   invitations of one team to one mailbox the newest stays pending and the others expire.
// - An app invitation's letter goes to its recipient's mailbox.
// Every account or team invitation rewritten, moved, expired or left out is listed in
// korvane_meta.address_rewrites (once), with the row that keeps its mailbox where another does.
// A row that cannot take its new text stops the step (and its migration) with a
// MigrationFailure that names the row, the text and the account holding it.
void canonicaliseStoredAddresses(PgConnection &connection);

} // namespace korvane::server
