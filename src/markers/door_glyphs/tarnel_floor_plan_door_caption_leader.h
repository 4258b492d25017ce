#pragma once

#include "markers/tarnel_floor_plan_door_captions.h"

#include <QWidget>

class QPainter;

namespace korvane {

// The line from a moved caption badge back to its marker, drawn in the caller's coordinates;
// nothing for a badge that kept its place.
void paintTarnelDoorCaptionLeader(QPainter &painter, const TarnelFloorPlanDoorCaptionAnchor &anchor,
    const TarnelFloorPlanDoorCaptionPlacement &placement);

// The leader as a layer the caller stacks over the plan overlay, covering the whole plan. It
// lets pointer input through to the markers below.
class TarnelFloorPlanDoorCaptionLeader : public QWidget
{
public:
    TarnelFloorPlanDoorCaptionLeader(const TarnelFloorPlanDoorCaptionAnchor &anchor,
        const TarnelFloorPlanDoorCaptionPlacement &placement, QWidget *parent = nullptr);

    void setLeader(const TarnelFloorPlanDoorCaptionAnchor &anchor,
        const TarnelFloorPlanDoorCaptionPlacement &placement);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TarnelFloorPlanDoorCaptionAnchor m_anchor;
    TarnelFloorPlanDoorCaptionPlacement m_placement;
};

} // namespace korvane
