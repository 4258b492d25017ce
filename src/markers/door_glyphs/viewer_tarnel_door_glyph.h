#pragma once

#include "markers/door_glyphs/viewer_tarnel_door_glyph_painter.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QWidget>

namespace korvane {

class TarnelFloorPlanDoorGlyph;
class TarnelIconCatalogFollower;

// The glyph of one sibling door as the floor-plan overlays show it: what
// ViewerTarnelDoorGlyphPainter chooses with the icon catalog published above the widget. It
// chooses again whenever that catalog changes, so a newly installed or withdrawn variant shows
// at once. A withdrawn variant makes the widget 0 by 0; a built scene is a
// TarnelFloorPlanDoorGlyph of its own.
class ViewerTarnelDoorGlyph : public QWidget
{
public:
    explicit ViewerTarnelDoorGlyph(const ViewerTarnelDoor &door, QWidget *parent = nullptr);

    const ViewerTarnelDoor &door() const { return m_door; }
    const ViewerTarnelDoorGlyphPainter &glyph() const { return m_glyph; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose();
    void placeScene();

    ViewerTarnelDoor m_door;
    TarnelIconCatalogFollower *m_catalog;
    ViewerTarnelDoorGlyphPainter m_glyph;
    TarnelFloorPlanDoorGlyph *m_scene = nullptr;
};

} // namespace korvane
