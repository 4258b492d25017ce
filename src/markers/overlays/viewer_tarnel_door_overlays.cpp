/*
 * Turns plan markers into overlay elements whose geometry and texts are fixed at build time and
 * whose painting happens later through stored callbacks. An anchor's index ties the lists
 * together: it points into the markers, into the fields built in the same order, and is the key of
 * the caption placements. Separate passes over the anchors append leaders, then badges with their
 * check marks, then captions, because the append order is the stacking order.
 */
#include "markers/overlays/viewer_tarnel_door_overlays.h"

#include "markers/door_glyphs/tarnel_floor_plan_door_caption_leader.h"
#include "markers/overlays/tarnel_floor_plan_marker_badge.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <QPainter>

namespace korvane {

namespace {

// The `measured` flag is read only for measure markers: one labelled M1 reads "Izmera M1 · Mere
// vnesene" when it is true, while a door gets just its kind word and label whatever the flag says.
QString accessibleLabel(ViewerTarnelAnchorKind kind, const QString &label, bool measured)
{
    QString text = tarnelMarkerKindWord(kind) + QLatin1Char(' ') + label;
    if (kind == ViewerTarnelAnchorKind::measure) {
        text += measured ? QStringLiteral(" · Mere vnesene")
                         : QStringLiteral(" · Mere še niso vnesene");
    }
    return text;
}

TarnelFloorPlanMarkerBadgePainter badgeOf(
    const ViewerTarnelDoor &marker, const TarnelMarkerFields &fields)
{
    TarnelFloorPlanMarkerBadgePainter badge;
    badge.label = fields.label;
    badge.color = tarnelMarkerKindColor(marker.kind());
    badge.isStairs = marker.kind() == ViewerTarnelAnchorKind::stairs;
    if (badge.isStairs) {
        badge.stairsAsset = kTarnelStairsAsset;
    }
    // Only doors carry a glyph. It is held by shared pointer, so copies of the badge made along
    // with the paint callback share one glyph.
    if (marker.kind() == ViewerTarnelAnchorKind::door) {
        badge.glyph = std::make_shared<TarnelScreenDoorGlyph>(marker);
    }
    badge.labelKey = QStringLiteral("viewer-tarnel-anchor-caption-") + fields.id;
    return badge;
}

} // namespace

QList<PlanOverlayElement> buildViewerTarnelDoorOverlays(
    const QRectF &plan, const QList<ViewerTarnelDoor> &markers, const QSet<QString> &measuredIds)
{
    const QList<TarnelFloorPlanDoorCaptionAnchor> anchors =
        viewerFloorPlanMarkerAnchors(markers, plan);
    // Without anchors there is nothing to place, so the caption layout is not run.
    if (anchors.isEmpty()) {
        return {};
    }
    const auto placements = layoutTarnelDoorMarkerCaptions(markers, anchors, plan);
    QList<TarnelMarkerFields> fields;
    for (const ViewerTarnelDoor &marker : markers) {
        fields << TarnelMarkerFields::of(marker);
    }

    QList<PlanOverlayElement> elements;
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        // A marker may have no placement, so the lookup is checked before use. A caption that was
        // not moved needs no line back to its door.
        const auto placement = placements.constFind(anchor.index);
        if (placement == placements.constEnd() || !placement->moved) {
            continue;
        }
        // The element spans the whole plan because the line runs between badge and caption,
        // outside either one's rectangle. Anchor and placement are captured by value since the
        // local lists are gone when painting happens.
        elements.append({ QStringLiteral("viewer-tarnel-door-leader-") + fields[anchor.index].id,
            plan, QString(),
            [anchor, placement = *placement](QPainter &painter, const auto &) {
                paintTarnelDoorCaptionLeader(painter, anchor, placement);
            },
            {} });
    }
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        const ViewerTarnelDoor &marker = markers[anchor.index];
        const TarnelMarkerFields &field = fields[anchor.index];
        // The anchor's scale sizes the design box, and the square is centred on the anchor: a side
        // of 40 around (100, 80) starts at (80, 60).
        const double side = anchor.scale * kTarnelMarkerDesignBox;
        const QRectF square(anchor.center - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The kind is tested first, so an id in `measuredIds` that belongs to a door or stairs
        // never yields a check mark.
        const bool measured =
            marker.kind() == ViewerTarnelAnchorKind::measure && measuredIds.contains(field.id);
        // The badge is built once here and moved into the callback, so repaints reuse it.
        elements.append({ QStringLiteral("viewer-tarnel-door-") + field.id, square,
            accessibleLabel(marker.kind(), field.label, measured),
            [badge = badgeOf(marker, field), square](QPainter &painter,
                const PlanOverlayPaintContext &context) { badge.paint(painter, square, context); },
            {} });
        if (measured) {
            elements.append(
                { QStringLiteral("viewer-tarnel-measured-check-") + field.id, square, QString(),
                    [square](QPainter &painter, const auto &) {
                        paintTarnelEnteredMarkOver(painter, square);
                    },
                    {} });
        }
    }
    for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
        // Unlike the leader pass, this one draws a caption for each placement, moved or not.
        const auto placement = placements.constFind(anchor.index);
        if (placement == placements.constEnd()) {
            continue;
        }
        const QRectF rect = placement->rect;
        elements.append({ QStringLiteral("viewer-tarnel-door-caption-") + fields[anchor.index].id,
            rect, QString(),
            [rect, label = fields[anchor.index].label](QPainter &painter, const auto &) {
                paintTarnelScreenCaption(painter, rect, label);
            },
            {} });
    }
    return elements;
}

} // namespace korvane
