#pragma once

#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"
#include "markers/tarnel_floor_plan_door_settings.h"

#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace korvane {

struct TarnelIconResolution;
struct ViewerTarnelDoor;

// Looks a door variant's catalog id up in the installed icon catalog.
using TarnelDoorVariantResolver = std::function<TarnelIconResolution(const QString &id)>;

// The door symbol settings a sibling door's scene is built from: its "doorSpec", or without one
// settings holding only its "type".
TarnelFloorPlanDoorSettings tarnelDoorSceneSettingsOf(const ViewerTarnelDoor &door);

// What one sibling door shows as its glyph, chosen once and then painted as often as needed:
// the catalog's artwork for the door's variant, turned by the door's rotation; else the
// door's own glyph SVG as the sibling program drew it (already turned); else the scene built
// from its door symbol settings. A variant the catalog withdrew shows nothing at all.
class ViewerTarnelDoorGlyphPainter
{
public:
    enum class Source {
        nothing, // the catalog withdrew the variant
        catalogArtwork,
        doorGlyph,
        scene,
    };

    // Without a resolver (no catalog in reach) the catalog is not asked.
    static ViewerTarnelDoorGlyphPainter choose(
        const ViewerTarnelDoor &door, const TarnelDoorVariantResolver &resolveVariant = {});

    Source source() const { return m_source; }
    // The artwork turned by `rotation` for catalog artwork; 0 otherwise.
    double svgRotation() const { return m_source == Source::catalogArtwork ? m_rotation : 0; }
    // The settings and rotation the scene is built from (for the scene source).
    const TarnelFloorPlanDoorSettings &doorSettings() const { return m_settings; }
    double rotation() const { return m_rotation; }

    // Paints the glyph into `rect`: an SVG fitted and centred, a scene in a centred square of
    // `sceneSide` (the glyph's own size), nothing for a withdrawn variant.
    void paint(QPainter &painter, const QRectF &rect, double sceneSide = 56) const;

private:
    void paintSvg(QPainter &painter, const QRectF &rect) const;

    Source m_source = Source::scene;
    std::shared_ptr<QSvgRenderer> m_svg;
    TarnelFloorPlanDoorSettings m_settings;
    double m_rotation = 0;
    std::shared_ptr<const TarnelFloorPlanDoorScenePainter> m_scene;
};

} // namespace korvane
