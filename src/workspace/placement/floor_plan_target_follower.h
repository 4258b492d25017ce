#pragma once

#include "model/korvane_capture.h"
#include "model/viewer_project_package.h"

#include <QString>

namespace korvane {

struct PlacementContext;
struct WorkspaceFloorPlanTarget;

// Follows the markers of a floor plan to their photos: a clicked target opens its one linked
// photo, or the photo chosen among several; a marker from the plan's edits opens its dialog,
// then the chosen photo and measurement line. Runs only while the plan-action gate holds, and
// after each dialog only while the page is shown, the package the same and the gate holds.
class FloorPlanTargetFollower
{
public:
    explicit FloorPlanTargetFollower(PlacementContext &context);

    void openFloorPlanTarget(
        const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target);
    void openPhoneFloorPlanMarker(const ViewerCapture &floorPlan, const QString &markerId);

private:
    void openChosenPhoto(const QString &captureId);
    void selectMarkerLine(const QString &photoId, const QString &lineId);
    // The page is shown, shows `package` and the plan-action gate holds.
    bool stillFollows(const void *package) const;

    PlacementContext &m_context;
};

} // namespace korvane
