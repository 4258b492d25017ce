#pragma once

#include "base/json.h"
#include "base/uuid_v4.h"

#include <QString>

namespace korvane {

// The identifier rules of the sibling link. Each takes any JSON value and returns the accepted
// text, or throws ViewerTarnelBridgeException(invalidRequest) with the rule's own message.

// A link identity: a lower-case UUID of version 1 to 5 with the variant digit 8, 9, a or b.
QString tarnelUuid(const Json &value);
bool isTarnelUuid(const QString &text);

// A cloud target id: 1 to 100 of A-Z, a-z, 0-9, ".", "_" and "-", but neither "." nor "..".
QString tarnelDestinationId(const Json &value);

// A name: no character U+0000 to U+001F (before trimming), 1 to 80 UTF-16 code units once
// trimmed; returns the trimmed name.
QString tarnelName(const Json &value);

// A new random version-4 UUID, which passes tarnelUuid: names new connections and the
// temporary files of the bridge folder.
QString newTarnelConnectionId(const SecureRandomSource &source = openSslRandomBytes);

} // namespace korvane
