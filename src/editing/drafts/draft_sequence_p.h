#pragma once

#include "base/json.h"

#include <optional>

namespace korvane::drafts {

// The order in which the windows of one journal wrote the drafts of a file, across its scope
// folders. A generation's name sorts only within its folder and only by the clock, which steps
// back (a hardware clock kept in local time, a time sync); the sequence does not.
//
// A payload written with a number holds it as "sequence" (an integer, the payload's last key).
// A write takes the later of the clock (microseconds since the epoch) and one more than the
// highest number among the drafts of its file that the journal lists as it writes, so that it
// comes after every draft of its file it could see, whatever the clock did, and after the
// drafts it could not see as far as the clock tells. No lock and no shared file: nothing that
// another window holds or that can be missing, damaged or set back.
//
// Payloads written before the journal kept the sequence have none; those written by the
// journal's earlier form hold small numbers of a shared counter, which the clock's numbers
// outrank. A number outside 1 to kMaxSequence is refused on reading: such a draft counts as
// written without one, so no stored number can outrank every later write.

// 2^53: exact in every JSON reader, and microseconds since 1970 stay below it until 2255.
inline constexpr qint64 kMaxSequence = qint64(1) << 53;

// The number of the next write, given the highest valid number among the drafts of its file
// (0: none) and the clock.
qint64 nextSequence(qint64 highestListed, qint64 nowMicroseconds);

// The valid "sequence" a payload was written with; none for one written without or with a
// number outside 1 to kMaxSequence.
std::optional<qint64> sequenceOfPayload(const Json &payload);

} // namespace korvane::drafts
