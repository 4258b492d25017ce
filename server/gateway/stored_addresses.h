#pragma once

namespace korvane::server {

class PgConnection;

// The step of the migration that keeps addresses canonical: rewrites the addresses stored
// before in another form (lower-cased text as typed: a Unicode domain, a trailing dot, a quoted
// local part) to their canonical form (email_address.h), which only the gateway computes.
// - An account gets its canonical form unless another account already holds that mailbox
//   (its text is the canonical form) or gets it first: among accounts of one mailbox the one
//   confirmed first, then the one created first. An account left out keeps its text and
//   signs in with it as before, and so does one whose address has no canonical form; none is
//   merged or deleted.
// - A team invitation names its mailbox, keeping the text typed for its answers; of pending
//   invitations of one team to one mailbox, one already naming it or else the newest does.
// - An app invitation's letter goes to its recipient's mailbox.
// Every account or team invitation rewritten or left out is listed in
// korvane_meta.address_rewrites, one left out with the account or invitation holding its
// mailbox.
void canonicaliseStoredAddresses(PgConnection &connection);

} // namespace korvane::server
