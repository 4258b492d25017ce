#pragma once

#include "base/json.h"

#include <QString>

namespace korvane {

// Semantic ids address icons in the catalog: 1 to 160 characters, the first a lower-case
// ASCII letter or digit, the rest lower-case ASCII letters, digits, ".", "_" or "-".
inline constexpr qsizetype kMaxTarnelIconSemanticIdLength = 160;
bool tarnelIconSemanticIdIsValid(const QString &text);

// "room." + key, unless the key already begins with "room.".
QString tarnelRoomIconSemanticId(const QString &key);
// Whether a room icon key stands for the generic room icon.
bool tarnelRoomIconIsGeneric(const QString &key);
// "room.name." + a slug of the room name: trimmed, lower-cased, č/š/ž folded to c/s/z,
// every run of other characters than a-z and 0-9 turned into one "_", "_" stripped at
// both ends. A name without letters or digits gives "room.name." alone.
QString tarnelRoomNameAlias(const QString &name);
// "door.variant." + the digest of the canonical JSON of the door symbol with its settings
// defaulted and its rotation removed, so that turned doors share one artwork. Passes on
// the failures of the canonical form.
QString tarnelDoorVariantAlias(const Json &doorSettings);

} // namespace korvane
