/*
 * Decides once what a door is drawn from and then paints that choice. choose() tries the catalog
 * by the alias of the door settings, then the door's own SVG text, and finally builds a scene; a
 * tombstoned variant ends the search at once. The renderer or scene is held by shared pointer, so
 * copies of the painter share it and paint() neither parses nor builds anything.
 */
#include "markers/door_glyphs/viewer_tarnel_door_glyph_painter.h"

#include "base/failure.h"
#include "markers/tarnel_icon_catalog_snapshot.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace korvane {

namespace {

// A renderer for SVG text, or null when Qt cannot draw it.
std::shared_ptr<QSvgRenderer> svgRenderer(const QString &svg)
{
    auto renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
    if (!renderer->isValid()) {
        return nullptr;
    }
    return renderer;
}

// A missing, non-numeric or non-finite rotation counts as 0, which keeps NaN out of the scene's
// sines and cosines and the painter's transform.
double doorRotation(const ViewerTarnelDoor &door)
{
    const auto found = door.json.find("rotation");
    if (found == door.json.end() || !found->is_number()) {
        return 0;
    }
    const double rotation = found->get<double>();
    return std::isfinite(rotation) ? rotation : 0;
}

// Writes `withdrawn` only once the resolver has answered. When no alias can be formed the flag
// keeps its old value, so the caller has to initialise it.
std::optional<TarnelCatalogArtwork> variantArtwork(
    const Json &doorSettings, const TarnelDoorVariantResolver &resolveVariant, bool &withdrawn)
{
    QString id;
    try {
        id = tarnelDoorVariantAlias(doorSettings);
    } catch (const Failure &) {
        return std::nullopt; // settings without a canonical form have no catalog variant
    }
    const TarnelIconResolution resolution = resolveVariant(id);
    withdrawn = resolution.state == TarnelIconResolutionState::tombstoned;
    return resolution.artwork;
}

} // namespace

TarnelFloorPlanDoorSettings tarnelDoorSceneSettingsOf(const ViewerTarnelDoor &door)
{
    if (const std::optional<Json> doorSettings = door.doorSettings()) {
        return TarnelFloorPlanDoorSettings::fromJson(*doorSettings);
    }
    Json map = Json::object();
    if (const auto type = door.json.find("type"); type != door.json.end()) {
        map["type"] = *type;
    }
    return TarnelFloorPlanDoorSettings::fromJson(map);
}

ViewerTarnelDoorGlyphPainter ViewerTarnelDoorGlyphPainter::choose(
    const ViewerTarnelDoor &door, const TarnelDoorVariantResolver &resolveVariant)
{
    ViewerTarnelDoorGlyphPainter chosen;
    chosen.m_rotation = doorRotation(door);
    const std::optional<Json> doorSettings = door.doorSettings();
    if (doorSettings && resolveVariant) {
        bool withdrawn = false;
        const auto artwork = variantArtwork(*doorSettings, resolveVariant, withdrawn);
        // Tested before the artwork, so a tombstoned variant shows nothing even if its resolution
        // still carries artwork.
        if (withdrawn) {
            chosen.m_source = Source::nothing;
            return chosen;
        }
        // Artwork Qt cannot draw gives way to the fallback below, unturned: the fallback's
        // own turn would cancel the artwork's.
        if (artwork && (chosen.m_svg = svgRenderer(artwork->svg))) {
            chosen.m_source = Source::catalogArtwork;
            return chosen;
        }
    }
    // The renderer is assigned inside the condition: unreadable SVG leaves m_svg null and falls
    // through to the scene.
    if (const auto glyph = door.json.find("glyphSvg"); glyph != door.json.end()
        && glyph->is_string() && (chosen.m_svg = svgRenderer(qStringFromJson(*glyph)))) {
        chosen.m_source = Source::doorGlyph;
        return chosen;
    }
    chosen.m_source = Source::scene;
    chosen.m_settings = tarnelDoorSceneSettingsOf(door);
    // paint() dereferences m_scene for this source, so the source and the scene have to be set
    // together.
    chosen.m_scene = std::make_shared<const TarnelFloorPlanDoorScenePainter>(
        buildTarnelFloorPlanDoorScene(chosen.m_settings, chosen.m_rotation));
    return chosen;
}

void ViewerTarnelDoorGlyphPainter::paint(
    QPainter &painter, const QRectF &rect, double sceneSide) const
{
    switch (m_source) {
    case Source::nothing:
        return;
    case Source::catalogArtwork:
    case Source::doorGlyph:
        paintSvg(painter, rect);
        return;
    case Source::scene:
        break;
    }
    painter.save();
    // The rotation is already built into the scene, so only a shift is needed. In a rectangle of
    // 100 by 80 at the origin, a side of 56 starts at (22, 12).
    painter.translate(rect.center() - QPointF(sceneSide / 2, sceneSide / 2));
    m_scene->paint(painter, QSizeF(sceneSide, sceneSide));
    painter.restore();
}

void ViewerTarnelDoorGlyphPainter::paintSvg(QPainter &painter, const QRectF &rect) const
{
    QSizeF size = m_svg->viewBoxF().size();
    // An empty view box gives no aspect ratio to keep, so the SVG takes that of the rectangle.
    if (size.isEmpty()) {
        size = rect.size();
    }
    size.scale(rect.size(), Qt::KeepAspectRatio);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.rotate(svgRotation()); // clockwise on screen for positive angles
    // The origin now lies at the rectangle's centre, so the turn pivots on the middle of the
    // artwork. A 200 by 100 view box in a 56 by 56 rectangle becomes 56 by 28, drawn from (-28,
    // -14).
    m_svg->render(&painter, QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    painter.restore();
}

} // namespace korvane
