#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane::drafts {

// The order in which the windows of one journal wrote their generations, across every scope
// folder. A generation's name sorts only within its folder and only by the clock, which steps
// back (a hardware clock kept in local time, a time sync); the sequence never does.
//
// Files at the journal's root, beside the scope folders (whose listings look only at folders):
//   write-sequence        the last number given, in decimal; replaced by an atomic rename
//   write-sequence.lock   empty; locked while a window takes the next number
// A payload written with a number holds it as "sequence" (an integer, the payload's last key);
// payloads written before the journal kept the sequence have none, and count as older than
// every one that has.

// The next number of the journal at `root`, taken under the lock and written to disk before it
// is given; none when the lock stays held or the number cannot be written (the generation is
// then written without one). A missing or damaged number starts above the highest that a
// generation of the journal holds, so a lost file never orders new drafts below older ones.
std::optional<qint64> takeWriteSequence(const QString &root);

// The "sequence" a payload was written with; none for one written without.
std::optional<qint64> sequenceOfPayload(const Json &payload);

} // namespace korvane::drafts
