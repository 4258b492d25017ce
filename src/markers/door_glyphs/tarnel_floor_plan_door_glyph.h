#pragma once

#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"
#include "markers/tarnel_floor_plan_door_settings.h"

#include <QPixmap>
#include <QWidget>

namespace korvane {

// A door symbol on screen: the scene of door settings at a rotation, 56 by 56 logical pixels. The
// drawing is kept as a pixmap per size and pixel ratio, so panning and zooming the plan
// around it repaints nothing of the symbol.
class TarnelFloorPlanDoorGlyph : public QWidget
{
public:
    static constexpr int kSide = 56;

    TarnelFloorPlanDoorGlyph(const TarnelFloorPlanDoorSettings &doorSettings, double rotation,
        QWidget *parent = nullptr);

    const TarnelFloorPlanDoorSettings &doorSettings() const { return m_settings; }
    double rotation() const { return m_rotation; }
    void setDoor(const TarnelFloorPlanDoorSettings &doorSettings, double rotation);

    QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TarnelFloorPlanDoorSettings m_settings;
    double m_rotation;
    TarnelFloorPlanDoorScenePainter m_painter;
    QPixmap m_cache;
};

} // namespace korvane
