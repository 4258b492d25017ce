/*
 * Builds the overlay elements for text notes and room badges, with the notes first so that badges
 * lie above them. Note layouts, rectangles and labels are worked out while building, whereas a
 * room's icon is looked up in the catalog at each paint through the painting host. The id and
 * alias rules for that lookup are kept in one function, which the resolver uses.
 */
#include "markers/overlays/viewer_tarnel_room_overlays.h"

#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/overlays/tarnel_floor_plan_marker_badge.h"
#include "markers/overlays/tarnel_marker_artwork.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/overlays/tarnel_text_note_dialog.h"
#include "markers/overlays/tarnel_text_note_layout.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace korvane {

namespace {

// The finite checks are needed beside isEmpty(), which only tests for a width or height of zero or
// less: a NaN width compares false there and would pass as drawable.
bool isDrawablePlan(const QRectF &plan)
{
    return std::isfinite(plan.left()) && std::isfinite(plan.top()) && std::isfinite(plan.width())
        && std::isfinite(plan.height()) && !plan.isEmpty();
}

void paintRoomBadge(QPainter &painter, const TarnelRoomAnchor &anchor, const QRectF &square,
    const PlanOverlayPaintContext &context)
{
    // The catalog is found through the host widget, so painting without a host, or outside a
    // catalog scope, leaves the icon null and still draws the plate and label.
    const TarnelIconCatalogController *catalog =
        context.host != nullptr ? TarnelIconCatalogScope::maybeOf(context.host) : nullptr;
    std::shared_ptr<QSvgRenderer> icon;
    if (catalog != nullptr) {
        const TarnelIconResolution resolution = resolveTarnelRoomIcon(catalog, anchor);
        if (resolution.artwork) {
            icon = tarnelScreenIconRenderer(resolution.artwork->svg);
        }
    }
    TarnelPlateBadge badge;
    badge.color = QColor::fromRgba(kTarnelRoomColor);
    badge.plate = tarnelBadgePlateColor(context.host);
    badge.label = anchor.label;
    // The badge borrows a raw pointer; the local shared pointer keeps the renderer alive until
    // painting is done.
    badge.icon = icon.get();
    painter.save();
    // Translating before scaling maps the design box onto the square: design point (0, 0) lands on
    // its top left corner and the far design corner on its bottom right. Save and restore keep
    // this transform from reaching the elements painted next.
    painter.translate(square.topLeft());
    painter.scale(
        square.width() / kTarnelMarkerDesignBox, square.height() / kTarnelMarkerDesignBox);
    paintTarnelPlateBadge(painter, badge);
    painter.restore();
}

} // namespace

TarnelRoomIconIds tarnelRoomIconIds(const TarnelRoomAnchor &anchor)
{
    // A generic key says nothing about the room, so the name alias becomes the main id and the
    // generic icon the fallback. With a specific key the order turns round: the key leads and the
    // name is the fallback.
    if (tarnelRoomIconIsGeneric(anchor.roomIconKey)) {
        return { tarnelRoomNameAlias(anchor.roomName), { QStringLiteral("room.generic") } };
    }
    return { tarnelRoomIconSemanticId(anchor.roomIconKey),
        { tarnelRoomNameAlias(anchor.roomName) } };
}

TarnelIconResolution resolveTarnelRoomIcon(
    const TarnelIconCatalogController *catalog, const TarnelRoomAnchor &anchor)
{
    // A null catalog is an accepted input and gives the unavailable state, not a missing icon.
    if (catalog == nullptr) {
        return TarnelIconResolution::unavailable();
    }
    const TarnelRoomIconIds ids = tarnelRoomIconIds(anchor);
    return catalog->resolve(ids.id, ids.aliases);
}

QList<PlanOverlayElement> buildTarnelTextNoteOverlays(
    const QRectF &plan, const std::optional<TarnelTextNotes> &notes)
{
    QList<PlanOverlayElement> elements;
    if (!isDrawablePlan(plan)) {
        return elements;
    }
    const double scale = tarnelNoteScale(plan);
    for (const TarnelTextNote &note : visibleTarnelTextNotes(notes)) {
        // The layout serves twice, for the box here and for painting later, so the callback shares
        // it and the text is not laid out again on each repaint.
        const auto layout =
            std::make_shared<const TarnelNoteLayout>(layoutTarnelTextNote(note.text));
        const QRectF box = layout->boxOn(plan, note);
        elements.append({ QStringLiteral("viewer-tarnel-text-note-") + note.id, box, note.text,
            [layout, box, scale](QPainter &painter, const auto &) {
                paintTarnelTextNote(painter, *layout, box, scale);
            },
            [text = note.text](QWidget *host) { showTarnelTextNoteDialog(host, text); } });
    }
    return elements;
}

QList<PlanOverlayElement> buildViewerTarnelRoomOverlays(const QList<TarnelRoomAnchor> &anchors,
    const QRectF &plan, const std::optional<TarnelTextNotes> &notes)
{
    if (!isUsableTarnelPlanRect(plan)) {
        return {};
    }
    // Starting from the notes list puts the notes below the badges appended to it.
    QList<PlanOverlayElement> elements = buildTarnelTextNoteOverlays(plan, notes);
    for (const TarnelRoomAnchor &anchor : anchors) {
        // Anchor positions are fractions of the plan: x = 0.25 on a plan with left 10 and width
        // 400 gives a centre at 110. The square extends half a side around it, so a badge near the
        // border can reach past the plan.
        const double side = viewerTarnelMarkerExtent(plan, anchor.sizeFraction);
        const QPointF center(
            plan.left() + anchor.x * plan.width(), plan.top() + anchor.y * plan.height());
        const QRectF square(center - QPointF(side / 2, side / 2), QSizeF(side, side));
        elements.append({ QStringLiteral("viewer-tarnel-room-") + anchor.id, square,
            anchor.label + QStringLiteral(" · ") + anchor.roomName,
            [anchor, square](QPainter &painter, const PlanOverlayPaintContext &context) {
                paintRoomBadge(painter, anchor, square, context);
            },
            {} });
    }
    return elements;
}

} // namespace korvane
