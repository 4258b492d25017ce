#pragma once

#include "workspace/composition/workspace_floor_plans.h"

namespace korvane {

class ViewerFloorPlanOverlay;
struct ViewerFloorPlanContext;

// The floating floor plan as the workspace places it over the photo view: the floor-plan
// card, fed from the workspace's inputs, with its taps, drops and preferences handed back.
class ViewerWorkspaceFloorPlanOverlay : public WorkspaceFloorPlanOverlay
{
public:
    explicit ViewerWorkspaceFloorPlanOverlay(QWidget *parent = nullptr);

    void setInputs(WorkspaceFloorPlanOverlayInputs inputs) override;
    ViewerFloorPlanOverlay *card() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WorkspaceFloorPlanContext workspaceContext(const ViewerFloorPlanContext &context) const;

    WorkspaceFloorPlanOverlayInputs m_inputs;
    ViewerFloorPlanOverlay *m_overlay = nullptr;
};

// The workspace's form of a target of the interactive floor plan.
struct ViewerFloorPlanTarget;
WorkspaceFloorPlanTarget workspaceFloorPlanTarget(const ViewerFloorPlanTarget &target);

} // namespace korvane
