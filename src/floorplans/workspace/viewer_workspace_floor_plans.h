#pragma once

#include "workspace/composition/workspace_floor_plans.h"

namespace korvane {

// The floor-plan values the workspace's photo view draws: the plans a photo lies on, a plan's
// markers with their linked photos and its overlays, and the photos linked to each marker of
// a plan.
class ViewerWorkspaceFloorPlans : public WorkspaceFloorPlans
{
public:
    QList<WorkspaceFloorPlanContext> contexts(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &available,
        const QHash<QString, QSet<QString>> &visibleLayerIds) const override;
    QHash<QString, QStringList> photoCaptureIds(
        const QList<KorvaneCapture> &available, const KorvaneCapture &floorPlan) const override;
    WorkspaceFloorPlanOverlay *makeOverlay(QWidget *parent) const override;
    WorkspaceCanvasMarkers canvasMarkers(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &available,
        const QSet<QString> &measuredAnchorIds) const override;
    FloorPlanMarkerLinks markerLinks() const override;
};

// A plan's markers and the photos linked to each, both read from the plan's cached marker
// projection.
FloorPlanMarkerLinks viewerFloorPlanMarkerLinks();

} // namespace korvane
