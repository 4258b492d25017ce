/*
 * Shows a door symbol from a cached pixmap. A change of door or rotation rebuilds the scene and
 * drops the pixmap, and the next paint event draws it again at the screen's pixel ratio. Other
 * paint events just copy the pixmap.
 */
#include "markers/door_glyphs/tarnel_floor_plan_door_glyph.h"

#include <QPainter>

namespace korvane {

TarnelFloorPlanDoorGlyph::TarnelFloorPlanDoorGlyph(
    const TarnelFloorPlanDoorSettings &doorSettings, double rotation, QWidget *parent)
    : QWidget(parent)
    , m_settings(doorSettings)
    , m_rotation(rotation)
    , m_painter(buildTarnelFloorPlanDoorScene(doorSettings, rotation))
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TarnelFloorPlanDoorGlyph::setDoor(
    const TarnelFloorPlanDoorSettings &doorSettings, double rotation)
{
    // The rotation is compared exactly, so even a tiny change rebuilds the scene.
    if (doorSettings == m_settings && rotation == m_rotation) {
        return;
    }
    m_settings = doorSettings;
    m_rotation = rotation;
    m_painter =
        TarnelFloorPlanDoorScenePainter(buildTarnelFloorPlanDoorScene(doorSettings, rotation));
    // Size and pixel ratio stay the same here, so without this reset paintEvent would go on
    // showing the old door.
    m_cache = QPixmap();
    update();
}

void TarnelFloorPlanDoorGlyph::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 the 56 logical pixels become 84 device pixels.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.isNull() || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
        m_cache = QPixmap(pixels);
        // Must precede the painter, which then works in logical units and fills the whole pixmap.
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        m_painter.paint(cachePainter, QSizeF(size()));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_cache);
}

} // namespace korvane
