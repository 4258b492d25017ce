/*
 * Records room badges and text notes into one picture in plan coordinates. The input is checked
 * first, then one icon is resolved per anchor, and the drawing pass follows with the notes last,
 * so that they lie over the badges. The icon pointers belong to a local cache that outlives the
 * drawing; afterwards the recording stands by itself. The note painter takes any painter, so it
 * can also be called without a recording.
 */
#include "markers/overlays/tarnel_room_overlay_picture.h"

#include "base/failure.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/overlays/tarnel_text_note_layout.h"
#include "markers/overlays/viewer_tarnel_room_overlays.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <QPainter>
#include <QPicture>

#include <cmath>
#include <exception>

namespace korvane {

namespace {

bool isDrawableOverlayPlan(const QRectF &plan)
{
    return std::isfinite(plan.left()) && std::isfinite(plan.top()) && std::isfinite(plan.width())
        && std::isfinite(plan.height()) && !plan.isEmpty();
}

void checkExport(const QList<TarnelRoomAnchor> &anchors, const QRectF &plan)
{
    bool valid = isDrawableOverlayPlan(plan) && anchors.size() <= kMaxTarnelRoomOverlayAnchors;
    for (const TarnelRoomAnchor &anchor : anchors) {
        // Checks the product, since a finite fraction can still overflow on a huge plan; NaN and
        // infinity fail here as well.
        valid = valid && std::isfinite(plan.width() * anchor.sizeFraction);
    }
    if (!valid) {
        throw FormatException(QStringLiteral("Invalid room overlay export."));
    }
}

// Treats a missing loader and one that throws alike as no SVG, so one bad icon cannot stop the
// export.
std::optional<QString> loadQuietly(
    const TarnelRoomIconLoader &loadIcon, const TarnelRoomAnchor &anchor, bool unknownToCatalog)
{
    if (!loadIcon) {
        return std::nullopt;
    }
    try {
        return loadIcon(anchor, unknownToCatalog);
    } catch (...) {
        return std::nullopt; // a loader that fails only costs the icon
    }
}

const QSvgRenderer *iconOf(const TarnelRoomAnchor &anchor,
    const std::optional<TarnelIconCatalogSnapshot> &catalog, const TarnelRoomIconLoader &loadIcon,
    TarnelOverlayVectorPictures &pictures)
{
    std::optional<TarnelIconResolution> resolution;
    if (catalog) {
        const TarnelRoomIconIds ids = tarnelRoomIconIds(anchor);
        resolution = catalog->resolve(ids.id, ids.aliases);
        // Returning here keeps the loader from bringing back an icon that the catalog withdrew.
        if (resolution->state == TarnelIconResolutionState::tombstoned) {
            return nullptr;
        }
    }
    std::optional<QString> svg;
    if (resolution && resolution->artwork) {
        svg = resolution->artwork->svg;
    } else {
        // The flag is false when no catalog is installed, and also when the catalog gave no
        // artwork but reported a state other than missing.
        svg = loadQuietly(loadIcon, anchor,
            resolution && resolution->state == TarnelIconResolutionState::missing);
    }
    return svg ? pictures.pictureOf(*svg) : nullptr;
}

} // namespace

std::unique_ptr<TarnelRoomOverlayPicture> prepareTarnelRoomOverlayPicture(
    const QList<TarnelRoomAnchor> &anchors, const TarnelIconCatalogController *catalog,
    const QRectF &plan, const TarnelRoomIconLoader &loadIcon,
    const std::optional<TarnelTextNotes> &notes, const TarnelSvgDecoder &decoder)
{
    checkExport(anchors, plan);
    const std::optional<TarnelIconCatalogSnapshot> snapshot =
        catalog != nullptr ? catalog->installed() : std::nullopt;
    // Declared first, so every decoded icon is freed however this ends.
    TarnelOverlayVectorPictures pictures(decoder);
    // Runs parallel to the anchors, with null where a badge gets no icon, because the drawing loop
    // pairs both by index.
    QList<const QSvgRenderer *> icons;
    for (const TarnelRoomAnchor &anchor : anchors) {
        icons << iconOf(anchor, snapshot, loadIcon, pictures);
    }

    QPicture picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        const TarnelRoomAnchor &anchor = anchors[i];
        const QPointF center(
            plan.left() + anchor.x * plan.width(), plan.top() + anchor.y * plan.height());
        // Half the badge's side. Both axes use the plan's width, so the badge stays square: a
        // fraction of 0.05 on a plan 1200 wide gives a side of 60 and d = 30.
        const double d = anchor.sizeFraction * plan.width() / 2;
        painter.save();
        painter.translate(center - QPointF(d, d));
        painter.scale(anchor.sizeFraction * plan.width() / kTarnelMarkerDesignBox,
            anchor.sizeFraction * plan.width() / kTarnelMarkerDesignBox);
        TarnelPlateBadge badge;
        badge.color = QColor::fromRgba(kTarnelRoomColor);
        badge.label = anchor.label;
        badge.icon = icons[i];
        paintTarnelPlateBadge(painter, badge);
        painter.restore();
    }
    paintTarnelTextNotes(painter, notes, plan);
    // Recording must end before the picture is moved out, while the painter still refers to it.
    painter.end();
    return std::make_unique<TarnelRoomOverlayPicture>(std::move(picture));
}

void paintTarnelTextNotes(
    QPainter &painter, const std::optional<TarnelTextNotes> &notes, const QRectF &plan)
{
    if (!isDrawableOverlayPlan(plan)) {
        return;
    }
    const double scale = tarnelNoteScale(plan);
    for (const TarnelTextNote &note : visibleTarnelTextNotes(notes)) {
        const TarnelNoteLayout layout = layoutTarnelTextNote(note.text);
        paintTarnelTextNote(painter, layout, layout.boxOn(plan, note), scale);
    }
}

} // namespace korvane
