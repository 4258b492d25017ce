/*
 * Records a plan's door, measure and stairs markers into one picture for export. Each marker is
 * first resolved to artwork: from the catalog, then from a fallback SVG. The record step then
 * places anchors and captions, draws the caption leaders, and paints a door or a plate badge per
 * anchor. Artwork, anchors and placements are tied together by the marker's index in the input
 * list. The decoded icons are borrowed from a local cache, which has to live until recording is
 * done.
 */
#include "markers/overlays/viewer_tarnel_door_overlay_picture.h"

#include "base/failure.h"
#include "markers/door_glyphs/tarnel_floor_plan_door_caption_leader.h"
#include "markers/door_glyphs/tarnel_floor_plan_door_scene_painter.h"
#include "markers/door_glyphs/viewer_tarnel_door_glyph_painter.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/overlays/tarnel_marker_artwork.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/tarnel_floor_plan_door_settings.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>

#include <cmath>
#include <optional>

namespace korvane {

namespace {

constexpr double kGlyphSide = 56;

// What one marker draws in the picture.
struct Artwork
{
    bool hidden = false; // the catalog withdrew the marker's icon
    // Borrowed from the picture cache. When null, a door that is not hidden is drawn as a scene
    // from its settings, and the other kinds show no icon.
    const QSvgRenderer *info = nullptr;
    bool rotate = false; // catalog artwork of a door turns with the door
};

TarnelIconResolution resolveMarker(
    const std::optional<TarnelIconCatalogSnapshot> &catalog, const ViewerTarnelDoor &marker)
{
    if (!catalog) {
        return TarnelIconResolution::unavailable();
    }
    switch (marker.kind()) {
    case ViewerTarnelAnchorKind::door:
        // A door without settings names no variant to look up, so it is reported as unavailable
        // and falls through to its own glyph.
        if (const std::optional<Json> doorSettings = marker.doorSettings()) {
            try {
                return catalog->resolve(tarnelDoorVariantAlias(*doorSettings));
            } catch (const Failure &) {
                return TarnelIconResolution::missing(); // settings without a catalog variant
            }
        }
        return TarnelIconResolution::unavailable();
    case ViewerTarnelAnchorKind::measure:
        return catalog->resolve(
            QStringLiteral("marker.measure"), { QStringLiteral("action.measure") });
    case ViewerTarnelAnchorKind::stairs:
        break;
    }
    return catalog->resolve(QStringLiteral("marker.stairs"), { QStringLiteral("room.stairs") });
}

// The artwork tried when the catalog gives none that decodes. A door may carry its own SVG in its
// JSON; without a string there, the result is empty and the door is drawn as a scene.
std::optional<QString> fallbackSvg(const ViewerTarnelDoor &marker)
{
    switch (marker.kind()) {
    case ViewerTarnelAnchorKind::measure:
        return tarnelRulerGlyphSvg();
    case ViewerTarnelAnchorKind::stairs:
        return readTarnelAppAsset(kTarnelStairsAsset);
    case ViewerTarnelAnchorKind::door:
        break;
    }
    const auto glyph = marker.json.find("glyphSvg");
    if (glyph != marker.json.end() && glyph->is_string()) {
        return qStringFromJson(*glyph);
    }
    return std::nullopt;
}

Artwork artworkOf(const std::optional<TarnelIconCatalogSnapshot> &catalog,
    const ViewerTarnelDoor &marker, TarnelOverlayVectorPictures &pictures)
{
    Artwork artwork;
    const TarnelIconResolution resolution = resolveMarker(catalog, marker);
    // Stops before the fallback, so a withdrawn icon is not replaced by another.
    if (resolution.state == TarnelIconResolutionState::tombstoned) {
        artwork.hidden = true;
        return artwork;
    }
    if (resolution.artwork) {
        artwork.info = pictures.pictureOf(resolution.artwork->svg);
        // Set before the fallback is tried, so a door's own glyph is not turned.
        artwork.rotate = artwork.info != nullptr && marker.kind() == ViewerTarnelAnchorKind::door;
    }
    // Also reached when the catalog's SVG failed the whitelist or did not decode.
    if (artwork.info == nullptr) {
        if (const std::optional<QString> svg = fallbackSvg(marker)) {
            artwork.info = pictures.pictureOf(*svg);
        }
    }
    return artwork;
}

// Expects the painter's origin at the door's centre. Rotating before the shift by half the side
// turns the artwork about that centre; after the shift, the glyph's square starts at the origin.
void paintDoorGlyph(QPainter &painter, const ViewerTarnelDoor &door,
    const TarnelMarkerFields &fields, const Artwork &artwork, double scale)
{
    const double g = scale * kGlyphSide;
    if (artwork.rotate) {
        painter.rotate(fields.rotation);
    }
    painter.translate(-g / 2, -g / 2);
    // The scene is built with the rotation already in it, and rotate is false without artwork, so
    // the door is not turned twice.
    if (artwork.info == nullptr) {
        TarnelFloorPlanDoorScenePainter(
            buildTarnelFloorPlanDoorScene(tarnelDoorSceneSettingsOf(door), fields.rotation))
            .paint(painter, QSizeF(g, g));
        return;
    }
    const QSizeF size = artwork.info->viewBoxF().size();
    if (!(size.width() > 0 && size.height() > 0)) {
        return; // an empty picture draws nothing
    }
    // Fits the view box into the square with its proportions kept and centres it. With g = 56 and
    // a view box of 112 by 56, f is 0.5, the drawing is 56 by 28 and moves down by 14.
    const double f = std::min(g / size.width(), g / size.height());
    painter.translate((g - size.width() * f) / 2, (g - size.height() * f) / 2);
    painter.scale(f, f);
    // The cast is needed because QSvgRenderer::render is not a const method.
    const_cast<QSvgRenderer *>(artwork.info)->render(&painter, QRectF(QPointF(0, 0), size));
}

void paintDoor(QPainter &painter, const ViewerTarnelDoor &door, const TarnelMarkerFields &fields,
    const Artwork &artwork, const TarnelFloorPlanDoorCaptionAnchor &anchor,
    const TarnelFloorPlanDoorCaptionPlacement &placement)
{
    const double scale = anchor.scale;
    QColor faint = QColor::fromRgba(kTarnelDoorColor);
    faint.setAlphaF(0.05f);
    const double side = scale * kTarnelMarkerDesignBox;
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(QRectF(anchor.center - QPointF(side / 2, side / 2), QSizeF(side, side)),
        scale * 12, scale * 12);
    if (!artwork.hidden) {
        painter.save();
        painter.translate(anchor.center);
        paintDoorGlyph(painter, door, fields, artwork, scale);
        painter.restore();
    }
    painter.save();
    painter.translate(placement.rect.topLeft());
    painter.scale(scale, scale);
    paintTarnelCaptionBadge(painter, fields.label, QSizeF(20, 10));
    painter.restore();
}

void paintBadge(QPainter &painter, const ViewerTarnelDoor &marker, const TarnelMarkerFields &fields,
    const Artwork &artwork, const TarnelFloorPlanDoorCaptionAnchor &anchor, bool measured)
{
    painter.save();
    // Half the 60-unit design box, scaled, moves the origin to the badge's top left corner.
    painter.translate(anchor.center - QPointF(30, 30) * anchor.scale);
    painter.scale(anchor.scale, anchor.scale);
    TarnelPlateBadge badge;
    badge.isStairs = marker.kind() == ViewerTarnelAnchorKind::stairs;
    badge.color = tarnelMarkerKindColor(marker.kind());
    badge.label = fields.label;
    badge.icon = artwork.hidden ? nullptr : artwork.info;
    badge.entered = measured;
    paintTarnelPlateBadge(painter, badge);
    painter.restore();
}

QPicture record(const QRectF &plan, const QList<ViewerTarnelDoor> &markers,
    const QSet<QString> &measuredIds, const QList<Artwork> &artworks)
{
    const QList<TarnelFloorPlanDoorCaptionAnchor> anchors =
        viewerFloorPlanMarkerAnchors(markers, plan);
    const auto placements = layoutTarnelDoorMarkerCaptions(markers, anchors, plan);
    QPicture picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The leaders are drawn in a pass of their own before the first marker, so no leader crosses
    // over a glyph or badge.
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        if (const auto placement = placements.constFind(anchor.index);
            placement != placements.constEnd()) {
            paintTarnelDoorCaptionLeader(painter, anchor, *placement);
        }
    }
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        // The anchor's index, not the loop position, selects the marker, its artwork and its
        // placement.
        const ViewerTarnelDoor &marker = markers[anchor.index];
        const TarnelMarkerFields fields = TarnelMarkerFields::of(marker);
        if (marker.kind() == ViewerTarnelAnchorKind::door) {
            paintDoor(painter, marker, fields, artworks[anchor.index], anchor,
                placements.value(anchor.index));
        } else {
            paintBadge(painter, marker, fields, artworks[anchor.index], anchor,
                marker.kind() == ViewerTarnelAnchorKind::measure
                    && measuredIds.contains(fields.id));
        }
    }
    painter.end();
    return picture;
}

} // namespace

std::unique_ptr<ViewerTarnelDoorOverlayPicture> prepareViewerTarnelDoorOverlayPicture(
    const TarnelIconCatalogController *catalog, const QRectF &plan,
    const QList<ViewerTarnelDoor> &markers, const QSet<QString> &measuredIds,
    const TarnelSvgDecoder &decoder)
{
    const std::optional<TarnelIconCatalogSnapshot> snapshot =
        catalog != nullptr ? catalog->installed() : std::nullopt;
    // Declared first, so every decoded picture is freed however this ends.
    TarnelOverlayVectorPictures pictures(decoder);
    QList<Artwork> artworks;
    for (const ViewerTarnelDoor &marker : markers) {
        // One entry per marker, in order, hidden ones included; skipping one would shift the
        // indexes that the anchors use.
        artworks << artworkOf(snapshot, marker, pictures);
    }
    return std::make_unique<ViewerTarnelDoorOverlayPicture>(
        record(plan, markers, measuredIds, artworks));
}

} // namespace korvane
