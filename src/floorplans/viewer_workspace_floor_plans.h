#pragma once

#include "workspace/composition/workspace_floor_plans.h"

namespace korvane {

// The floor-plan values the workspace's photo view draws: a plan's markers with their linked
// photos and its overlays, and the photos linked to each marker of a plan. Contexts and the
// floating floor plan stay the workspace's defaults (none, so the photo view keeps its mini map)
// until the floating floor plan is built.
class ViewerWorkspaceFloorPlans : public WorkspaceFloorPlans
{
public:
    QHash<QString, QStringList> photoCaptureIds(
        const QList<KorvaneCapture> &available, const KorvaneCapture &floorPlan) const override;
    WorkspaceCanvasMarkers canvasMarkers(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &available,
        const QSet<QString> &measuredAnchorIds) const override;
};

} // namespace korvane
