/*
 * Turns the markers of a floor plan into targets that can be tapped or take photos, gathers the
 * photos linked to each, and finds the target under a point. viewerFloorPlanTargets() lists doors
 * and shown photo links in normalized plan positions, and viewerFloorPlanPhotoCaptureIds() builds
 * a map of photos by marker id of the kind it accepts. ViewerFloorPlanHitLayout places such
 * targets once for a given view size, and hitTest() then reads only that layout. Both the list and
 * the layout take their doors from the same marker projection, which keeps ids and positions in
 * agreement.
 */
#include "floorplans/views/viewer_floor_plan_targets.h"

#include "canvas/capture_thumbnail.h"
#include "canvas/prepared_photo_links.h"
#include "floorplans/viewer_floor_plan_context.h"
#include "floorplans/viewer_floor_plan_marker_projection.h"
#include "markers/viewer_tarnel_anchor_photos.h"
#include "markers/viewer_tarnel_marker_geometry.h"

#include <algorithm>

namespace korvane {

namespace {

// The side of a photo-link marker's body in view pixels.
constexpr double kPhotoLinkBodySide = 18;

// A missing key or a value of another type, such as the text "0.5", gives 0. A door without x and
// y therefore lies at the plan's top left corner and is not left out.
double jsonNumber(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString jsonText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? qStringFromJson(*found) : QString();
}

// A given set of ids replaces the layer's own visibility flag, while existence and opacity count
// in both cases. A hidden layer at opacity 0.5 is shown if the set names it; an empty set hides
// them all, unlike no set, which leaves it to the flags.
bool layerShown(const KorvaneCapture &plan, const QString &layerId,
    const std::optional<QSet<QString>> &visibleLayerIds)
{
    const auto layer = std::find_if(plan.document.layers.cbegin(), plan.document.layers.cend(),
        [&layerId](const SketchLayer &candidate) { return candidate.id == layerId; });
    const bool exists = layer != plan.document.layers.cend();
    // `exists` is tested before the layer is read, since the iterator points at nothing when the
    // id was not found.
    const bool visible =
        visibleLayerIds ? visibleLayerIds->contains(layerId) : exists && layer->isVisible;
    // A missing layer counts as fully transparent.
    return visible && exists && layer->opacity > 0;
}

// Keeps the first of equal ids and the order: b, a, b becomes b, a.
QStringList withoutDuplicates(const QStringList &ids)
{
    QStringList unique;
    for (const QString &id : ids) {
        if (!unique.contains(id)) {
            unique << id;
        }
    }
    return unique;
}

// The right and bottom edges are left out, which QRectF::contains() would count as inside. For a
// square from 10 to 28 the point 10 is in and 28 is out, so a point on the shared edge of two
// touching boxes belongs to one of them.
bool containsHalfOpen(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

QRectF squareAround(const QPointF &center, double side)
{
    return QRectF(center - QPointF(side / 2, side / 2), QSizeF(side, side));
}

} // namespace

QList<ViewerFloorPlanTarget> viewerFloorPlanTargets(const KorvaneCapture &plan,
    const std::optional<QHash<QString, QStringList>> &photoCaptureIdsByMarkerId,
    const std::optional<QSet<QString>> &visibleLayerIds)
{
    // The projection can hold doors that are not stored in the plan itself. These ids tell the two
    // apart, and only stored doors accept photos below.
    QSet<QString> storedIds;
    if (plan.tarnelDoorPlan) {
        for (const ViewerTarnelDoor &door : plan.tarnelDoorPlan->doors) {
            storedIds.insert(door.id());
        }
    }
    QList<ViewerFloorPlanTarget> targets;
    // Held here: a range-for keeps only the last temporary of its range alive, and a plan
    // without edits gets a projection of its own that nothing else holds.
    const SharedFloorPlanMarkerProjection projection = projectViewerFloorPlanMarkers(plan);
    for (const ViewerTarnelDoor &door : projection->doors) {
        ViewerFloorPlanTarget target;
        target.id = door.id();
        target.label = jsonText(door.json, "label");
        target.position = NormalizedPoint{ jsonNumber(door.json, "x"), jsonNumber(door.json, "y") };
        target.isDoor = true;
        target.acceptsPhotos = storedIds.contains(target.id);
        // A given map has the last word: a door without an entry in it gets no photos, even if the
        // door itself names some. The door's own list serves only when no map was passed.
        target.photoCaptureIds = photoCaptureIdsByMarkerId
            ? photoCaptureIdsByMarkerId->value(target.id)
            : door.photoCaptureIds();
        targets << target;
    }
    for (const SketchMarker &marker : plan.document.markers) {
        // Only photo links depend on their layer; the doors above were added without a layer
        // check.
        if (marker.symbol != SketchMarkerSymbol::photoLink
            || !layerShown(plan, marker.layerId, visibleLayerIds)) {
            continue;
        }
        ViewerFloorPlanTarget target;
        target.id = marker.id;
        target.position = marker.position;
        target.label = marker.label;
        target.acceptsPhotos = true;
        if (photoCaptureIdsByMarkerId) {
            target.photoCaptureIds = withoutDuplicates(photoCaptureIdsByMarkerId->value(marker.id));
        } else if (marker.targetCaptureId) {
            target.photoCaptureIds = { *marker.targetCaptureId };
        }
        targets << target;
    }
    return targets;
}

// Only photos of the plan's own project count, and they keep the order of `candidates`. Doors get
// their photos from the anchor lookup, photo links from the loop below.
QHash<QString, QStringList> viewerFloorPlanPhotoCaptureIds(
    const QList<KorvaneCapture> &candidates, const KorvaneCapture &plan)
{
    QList<KorvaneCapture> photos;
    QSet<QString> photoIds;
    for (const KorvaneCapture &capture : candidates) {
        if (capture.projectId == plan.projectId && capture.kind == KorvaneCaptureKind::photo) {
            photos << capture;
            photoIds.insert(capture.id);
        }
    }
    QHash<QString, QStringList> linked =
        viewerTarnelAnchorPhotoCaptureIds(photos, plan, projectViewerFloorPlanMarkers(plan)->doors);
    const auto add = [](QStringList &list, const QString &id) {
        if (!list.contains(id)) {
            list << id;
        }
    };
    for (const SketchMarker &marker : plan.document.markers) {
        if (marker.symbol != SketchMarkerSymbol::photoLink) {
            continue;
        }
        // The lookup creates the entry, so a photo link without photos is still in the result with
        // an empty list. The reference holds for this pass only, as the next insertion may move
        // the table.
        QStringList &list = linked[marker.id];
        // The marker's own target comes first, then the photos that point back at the marker. With
        // target p2 and links from p1 and p2 the list is p2, p1. A target that is not among the
        // photos is skipped.
        if (marker.targetCaptureId && photoIds.contains(*marker.targetCaptureId)) {
            add(list, *marker.targetCaptureId);
        }
        for (const KorvaneCapture &photo : photos) {
            const auto &link = photo.floorPlanContext;
            if (link && link->floorPlanCaptureId == plan.id && link->anchorId == marker.id) {
                add(list, photo.id);
            }
        }
    }
    return linked;
}

ViewerFloorPlanHitLayout::ViewerFloorPlanHitLayout(
    const KorvaneCapture &plan, QList<ViewerFloorPlanTarget> targets, const QSizeF &viewSize)
    : m_planRect(captureThumbnailImageRect(
        QSizeF(double(plan.imageWidth), double(plan.imageHeight)), viewSize, ThumbnailFit::contain))
{
    // A plan or view without an area leaves the layout empty, and hitTest() then finds nothing.
    if (m_planRect.isEmpty()) {
        return;
    }
    // The list is copied because the returned projection is a temporary and may be the only holder
    // of its doors.
    const QList<ViewerTarnelDoor> doors = projectViewerFloorPlanMarkers(plan)->doors;
    const QList<TarnelFloorPlanDoorCaptionAnchor> anchors =
        viewerFloorPlanMarkerAnchors(doors, m_planRect);
    QMap<int, TarnelFloorPlanDoorCaptionPlacement> captions;
    if (!anchors.isEmpty()) {
        captions = layoutTarnelDoorMarkerCaptions(doors, anchors, m_planRect);
    }
    // Anchors and captions refer to doors by their index in `doors`, while targets carry ids, so
    // this map joins the two.
    QHash<QString, int> doorIndex;
    for (int i = 0; i < doors.size(); ++i) {
        doorIndex.insert(doors[i].id(), i);
    }
    for (ViewerFloorPlanTarget &target : targets) {
        Placed placed;
        // Positions are fractions of the plan's image. With the image starting at 20 and 400 wide,
        // x = 0.25 lands at 120.
        placed.center = QPointF(m_planRect.left() + target.position.x * m_planRect.width(),
            m_planRect.top() + target.position.y * m_planRect.height());
        placed.body = squareAround(placed.center, kPhotoLinkBodySide);
        // A door takes the size and centre of its anchor; one without an anchor keeps the
        // photo-link square. isDoor is checked as well, so a photo link that shares an id with a
        // door does not take over its body.
        if (const auto index = doorIndex.constFind(target.id);
            target.isDoor && index != doorIndex.cend()) {
            for (const TarnelFloorPlanDoorCaptionAnchor &anchor : anchors) {
                if (anchor.index == *index) {
                    placed.body =
                        squareAround(anchor.center, anchor.scale * kTarnelMarkerDesignBox);
                }
            }
            if (const auto caption = captions.constFind(*index); caption != captions.cend()) {
                placed.caption = caption->rect;
            }
        }
        // Moved last, because the position and the id are still read above.
        placed.target = std::move(target);
        m_placed << placed;
    }
}

// A point counts for a target if it lies in its caption or in the hit area that depends on the
// zoom. Captions beat bodies, and bodies beat the rest of the hit area, so a caption whose marker
// is 40 px away wins over a body 2 px away. Within a rank the nearer centre wins, and at equal
// distance the smaller id, which makes the result independent of the list's order.
std::optional<ViewerFloorPlanTarget> ViewerFloorPlanHitLayout::hitTest(
    const QPointF &viewPos, double zoom, bool acceptingTargetsOnly) const
{
    const Placed *best = nullptr;
    int bestRank = 0;
    double bestDistance = 0;
    for (const Placed &placed : m_placed) {
        // Skipped before ranking, so a target that takes no photos cannot hide one below it that
        // does.
        if (acceptingTargetsOnly && !placed.target.acceptsPhotos) {
            continue;
        }
        const bool inCaption = placed.caption && containsHalfOpen(*placed.caption, viewPos);
        const bool inBody = containsHalfOpen(placed.body, viewPos);
        if (!inCaption && !viewerTarnelMarkerHitRect(placed.body, zoom).contains(viewPos)) {
            continue;
        }
        const int rank = inCaption ? 0 : inBody ? 1 : 2;
        const QPointF d = viewPos - placed.center;
        // The squared distance orders the targets just as the distance would, without a root: 3 px
        // and 4 px compare as 9 and 16.
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (!best || rank < bestRank || (rank == bestRank && distance < bestDistance)
            || (rank == bestRank && distance == bestDistance
                && QString::compare(placed.target.id, best->target.id) < 0)) {
            best = &placed;
            bestRank = rank;
            bestDistance = distance;
        }
    }
    return best ? std::optional(best->target) : std::nullopt;
}

} // namespace korvane
