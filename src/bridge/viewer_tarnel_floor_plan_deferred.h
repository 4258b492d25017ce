#pragma once

#include "base/failure.h"

namespace korvane {

// Ends a floor-plan import whose caller no longer wants its result (another package, account
// or refresh): the work is dropped and nothing is shown.
class ViewerTarnelFloorPlanDeferred : public Failure
{
public:
    ViewerTarnelFloorPlanDeferred()
        : Failure(QString())
    {
    }
};

} // namespace korvane
