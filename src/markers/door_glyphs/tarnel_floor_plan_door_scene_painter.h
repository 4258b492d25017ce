#pragma once

#include "markers/tarnel_floor_plan_door_scene.h"

#include <QColor>

class QPainter;
class QPainterPath;
class QSizeF;

namespace korvane {

class SketchCanvas;

// Paints a door scene: fills, then strokes with butt caps and round joins. Dashes are laid out
// here, contour by contour, so every contour of a dashed path starts with a dash at its own
// first point (a closed rectangle at its first corner), whatever the pen would have done.
class TarnelFloorPlanDoorScenePainter
{
public:
    explicit TarnelFloorPlanDoorScenePainter(TarnelFloorPlanDoorScene scene)
        : m_scene(std::move(scene))
    {
    }

    const TarnelFloorPlanDoorScene &scene() const { return m_scene; }

    // The scene's 100 by 100 box stretched over (0, 0, size) of the painter.
    void paint(QPainter &painter, const QSizeF &size) const;
    // The scene in its own 100 by 100 box.
    void paintScene(SketchCanvas &canvas) const;

private:
    TarnelFloorPlanDoorScene m_scene;
};

// A scene colour ("#rrggbb") with the path's opacity as alpha.
QColor tarnelDoorSceneColor(const QString &text, double opacity);
// The path of a scene path's commands; unknown verbs are skipped.
QPainterPath tarnelDoorScenePath(const std::vector<TarnelFloorPlanDoorVisualCommand> &commands);
// The dashes of `path`: every contour dashed on its own from its start, `dash` alternating
// on and off lengths. Empty when the pattern cannot advance (no positive finite length).
QPainterPath tarnelDoorSceneDashes(const QPainterPath &path, const std::vector<double> &dash);

} // namespace korvane
