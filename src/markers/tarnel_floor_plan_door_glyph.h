#pragma once

#include "markers/tarnel_floor_plan_door_scene_painter.h"
#include "markers/tarnel_floor_plan_door_spec.h"

#include <QPixmap>
#include <QWidget>

namespace korvane {

// A door symbol on screen: the scene of a spec at a rotation, 56 by 56 logical pixels. The
// drawing is kept as a pixmap per size and pixel ratio, so panning and zooming the plan
// around it repaints nothing of the symbol.
class TarnelFloorPlanDoorGlyph : public QWidget
{
public:
    static constexpr int kSide = 56;

    TarnelFloorPlanDoorGlyph(
        const TarnelFloorPlanDoorSpec &spec, double rotation, QWidget *parent = nullptr);

    const TarnelFloorPlanDoorSpec &spec() const { return m_spec; }
    double rotation() const { return m_rotation; }
    void setDoor(const TarnelFloorPlanDoorSpec &spec, double rotation);

    QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TarnelFloorPlanDoorSpec m_spec;
    double m_rotation;
    TarnelFloorPlanDoorScenePainter m_painter;
    QPixmap m_cache;
};

} // namespace korvane
