#pragma once

#include "model/korvane_capture.h"
#include "model/normalized_point.h"
#include "model/viewer_project_package.h"

namespace korvane {

struct PlacementContext;
struct WorkspaceFloorPlanTarget;

// The photo moves that change the project's structure and are published as a new cloud
// revision: anchoring a dropped photo on the shown floor plan, moving a photo to a
// measurement target and choosing that target in the destination picker. Each asks the
// structure edits whether it may start; their failures end in the status line.
class PhotoStructureMoves
{
public:
    explicit PhotoStructureMoves(PlacementContext &context);

    // Photos may be reassigned now: the structure edits allow it, the page is not busy and
    // no review work is pending.
    bool canReassignPhoto() const;
    void linkExistingCaptureToFloorPlan(const NormalizedPoint &point, const ViewerCapture &capture);
    void movePhotoToMeasurement(const KorvaneCapture &photo, const KorvaneCapture &floorPlan,
        const WorkspaceFloorPlanTarget &target);
    void choosePhotoMeasurement(const ViewerCapture &photo);

private:
    PlacementContext &m_context;
};

} // namespace korvane
