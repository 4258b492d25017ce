#pragma once

#include <QString>

#include <optional>

namespace korvane::server {

// The one form of an e-mail address that accounts, letters and their limits are kept under, so
// that forms naming the same mailbox count as one: the local part unquoted where quoting
// changes nothing ("ana"@x is ana@x), the domain without the root's trailing dot and in its
// ASCII (IDNA) form, both in lower case, the text in Unicode NFC. Absent for an address no mail
// system takes: spaces, control, format, invisible and unassigned characters anywhere (U+00A0,
// U+200B, U+034F, U+FE0F, U+3164: every default-ignorable code point), dots out of place, a
// quoted local part that names another mailbox, a domain literal, a domain that is no host
// name, or more than 64 bytes before the "@" or 254 in all.
std::optional<QString> canonicalEmailAddress(const QString &text);

} // namespace korvane::server
