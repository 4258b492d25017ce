/*
 * Picks the number for a draft's next write and reads such numbers back from payloads, both
 * bounded by 1 and kMaxSequence, so that a number given out here is accepted when read again.
 */
#include "editing/drafts/draft_sequence_p.h"

#include <algorithm>

namespace korvane::drafts {

qint64 nextSequence(qint64 highestListed, qint64 nowMicroseconds)
{
    // At the ceiling the write ties with the draft there, and the names' stamps decide.
    const qint64 afterListed = std::min(std::max<qint64>(highestListed, 0), kMaxSequence - 1) + 1;
    // With 500 listed, a clock at 200 gives 501 and one at 900 gives 900; a clock past the ceiling
    // is cut to kMaxSequence.
    return std::clamp<qint64>(std::max(afterListed, nowMicroseconds), 1, kMaxSequence);
}

std::optional<qint64> sequenceOfPayload(const Json &payload)
{
    const auto sequence = payload.find("sequence");
    if (sequence == payload.end() || !sequence->is_number_integer()) {
        return std::nullopt;
    }
    // Compared while still unsigned, so that a value too large for qint64 is refused before the
    // cast.
    if (sequence->is_number_unsigned()) {
        const auto value = sequence->get<quint64>();
        return value >= 1 && value <= quint64(kMaxSequence) ? std::optional<qint64>(qint64(value))
                                                            : std::nullopt;
    }
    const auto value = sequence->get<qint64>();
    return value >= 1 && value <= kMaxSequence ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace korvane::drafts
