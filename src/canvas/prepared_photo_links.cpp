/*
 * Turns floor-plan markers into links to photos and finds the one under a point.
 * preparedPhotoLinks() picks a target for each marker and computes its square;
 * preparedPhotoLinkAt() tests a point against the caption, the square and the enlarged hit
 * rectangle, then ranks the matches. All geometry is in source units, and the view scale serves
 * only to keep the hit area large enough on screen.
 */
#include "canvas/prepared_photo_links.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double kMinHitSide = 44; // viewport units
constexpr double kMarkerExtentUnit = 60; // a marker of scale 1 spans this many source units

bool isFiniteRect(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

// Left and top edges inside, right and bottom outside.
bool containsHalfOpen(const QRectF &rect, const QPointF &p)
{
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top()
        && p.y() < rect.bottom();
}

} // namespace

QRectF viewerTarnelMarkerHitRect(const QRectF &markerRect, double viewScale)
{
    if (!isFiniteRect(markerRect) || markerRect.width() <= 0 || markerRect.height() <= 0) {
        return QRectF();
    }
    const double scale = viewScale > 0 && std::isfinite(viewScale) ? viewScale : 1.0;
    double side = kMinHitSide / scale;
    // A positive but extremely small scale can overflow the division to infinity.
    if (!std::isfinite(side)) {
        side = kMinHitSide;
    }
    // Each side grows on its own. For a 60-unit square, scale 0.5 needs 44 / 0.5 = 88 units and
    // enlarges it, while scale 2 needs only 22 and leaves it at 60.
    const double width = std::max(markerRect.width(), side);
    const double height = std::max(markerRect.height(), side);
    return QRectF(markerRect.center() - QPointF(width / 2, height / 2), QSizeF(width, height));
}

QList<PreparedPhotoLink> preparedPhotoLinks(
    const QList<FloorPlanLinkMarker> &markers, const PreparedPhotoLinkQuery &query)
{
    QList<PreparedPhotoLink> links;
    // A target must be in the available set, so without one no marker can be linked and only
    // unlinked markers would be left to return.
    if (markers.isEmpty()
        || (!query.includeUnlinked
            && (!query.availableCaptureIds || query.availableCaptureIds->isEmpty()))) {
        return links;
    }
    for (const FloorPlanLinkMarker &marker : markers) {
        QStringList candidates;
        for (const QString &id : marker.surveyPhotoIds) {
            if (!candidates.contains(id)) {
                candidates.append(id);
            }
        }
        QStringList linked = query.anchorPhotoCaptureIds.value(marker.id).values();
        linked.sort(); // a set has no order of its own; keep the choice stable
        for (const QString &id : linked) {
            if (!candidates.contains(id)) {
                candidates.append(id);
            }
        }
        std::optional<QString> target;
        for (const QString &id : candidates) {
            if (id != query.shownCaptureId && query.availableCaptureIds
                && query.availableCaptureIds->contains(id)
                && (!query.targetCaptureId || *query.targetCaptureId == id)) {
                target = id;
                break;
            }
        }
        // An unlinked marker is kept only if it was edited and the caller asked for such markers.
        if (!target && !(query.includeUnlinked && marker.edited)) {
            continue;
        }
        const double side = marker.scale * kMarkerExtentUnit;
        links.append({ marker.id, target, marker.edited, marker.center,
            QRectF(marker.center - QPointF(side / 2, side / 2), QSizeF(side, side)),
            marker.captionRect });
    }
    return links;
}

std::optional<PreparedPhotoLink> preparedPhotoLinkAt(
    const QList<PreparedPhotoLink> &links, const QPointF &q, double viewScale)
{
    struct Candidate
    {
        int rank;
        double distanceSquared;
        // Points into the caller's list, which outlives the candidates; the winner is copied on
        // return.
        const PreparedPhotoLink *link;
    };
    std::vector<Candidate> candidates;
    for (const PreparedPhotoLink &link : links) {
        const bool inCaption = link.captionRect && link.captionRect->contains(q);
        // With the right and bottom edges left out, a point on the border between two adjoining
        // markers is inside only one of them.
        const bool inMarker = containsHalfOpen(link.markerRect, q);
        if (!inCaption && !viewerTarnelMarkerHitRect(link.markerRect, viewScale).contains(q)) {
            continue;
        }
        const QPointF d = q - link.center;
        // The rank outweighs distance: a point in one marker's caption picks that marker even when
        // another marker's centre is nearer.
        candidates.push_back({ inCaption ? 0
                : inMarker               ? 1
                                         : 2,
            d.x() * d.x() + d.y() * d.y(), &link });
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    const auto best = std::min_element(
        candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
            if (a.rank != b.rank) {
                return a.rank < b.rank;
            }
            if (a.distanceSquared != b.distanceSquared) {
                return a.distanceSquared < b.distanceSquared;
            }
            // Settles exact ties by id, so the result does not depend on the order of the list.
            return a.link->id < b.link->id;
        });
    return *best->link;
}

} // namespace korvane
