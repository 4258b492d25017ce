/*
 * Checks a photo point or pulls it back onto the photo, treating the two axes independently.
 */
#include "model/normalized_point.h"

#include "model/record_checks_p.h"

#include <algorithm>

namespace korvane {

void NormalizedPoint::validate() const
{
    if (!checks::inRange(x, 0, 1) || !checks::inRange(y, 0, 1)) {
        checks::fail(
            QStringLiteral("Normalized coordinates must be finite values between 0 and 1."));
    }
}

// (1.2, 0.4) becomes (1, 0.4).
NormalizedPoint NormalizedPoint::clamped() const
{
    return { std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0) };
}

} // namespace korvane
