#pragma once

#include "base/failure.h"

namespace korvane {

// Raised while a floor-plan import from the sibling program is held after a failure; the
// user's local work is kept and a later synchronisation tries again. Its message is the text
// the user reads.
class ViewerTarnelFloorPlanHeld : public Failure
{
public:
    ViewerTarnelFloorPlanHeld()
        : Failure(
            QStringLiteral("Tlorisa ni bilo mogoče varno shraniti. Lokalno delo je ohranjeno. "
                           "Za ponovni poskus izberi Sinhroniziraj."))
    {
    }
};

} // namespace korvane
