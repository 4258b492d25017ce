/*
 * Finds what lies under a point of the photo by measuring distances in the source frame, for
 * sketch elements, review comments and requests, and photo links. View scales must be positive,
 * since tolerances are divided by them: 15 viewport units at scale 2 are 7.5 source units. Element
 * lists are walked from the last entry, the topmost, to the first, and results hold indices, which
 * are good only while the list stays unchanged. movedRequestGeometry stands apart: it tests
 * nothing and works in normalized coordinates.
 */
#include "canvas/canvas_hit_test.h"

#include "model/measurement_document.h"
#include "review/review_overlay_layout.h"
#include "review/review_painter.h"
#include "review/review_rows.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

double distanceBetween(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The handles of a line's ends: its anchors when it has both, else its own ends.
QPointF startHandleOf(const MeasurementLine &line, const QSizeF &sourceSize)
{
    return sourcePointOf(line.isAnchored() ? *line.korvaneStartAnchor : line.start, sourceSize);
}

QPointF endHandleOf(const MeasurementLine &line, const QSizeF &sourceSize)
{
    return sourcePointOf(line.isAnchored() ? *line.korvaneEndAnchor : line.end, sourceSize);
}

// lineHitAt passes the edited line with the shown document, so the line's own flag comes from the
// one and its layer from the other; nearestLineAt takes both from a single document.
bool isLineShown(const MeasurementLine &line, const MeasurementDocument &shown)
{
    return line.isVisible && shown.isLayerVisible(line.layerId);
}

// Tries the ends and then the body of one line before going to the next, so the body of an upper
// line wins over the end of a lower one. At scale 1 an end is caught within 20.25 units (1.35 *
// 15) and the body within 15. The second value of the result is true for the start, false for the
// end and empty for the body.
std::optional<ViewerEditDragTarget> lineHitAt(const MeasurementDocument &working,
    const MeasurementDocument &shown, const QPointF &point, const QSizeF &sourceSize, double tol)
{
    const double handleTol = kEditHandleFactor * tol;
    // The size is cast to int before 1 is taken off, so an empty list starts at -1 and the loop is
    // skipped; unsigned arithmetic would wrap.
    for (int i = static_cast<int>(working.lines.size()) - 1; i >= 0; --i) {
        const MeasurementLine &line = working.lines[static_cast<size_t>(i)];
        if (!isLineShown(line, shown)) {
            continue;
        }
        const SketchSelection selection{ SketchElementKind::line, i };
        // On a line so short that both ends are within reach, the start wins.
        if (distanceBetween(point, startHandleOf(line, sourceSize)) <= handleTol) {
            return ViewerEditDragTarget{ selection, true, std::nullopt };
        }
        if (distanceBetween(point, endHandleOf(line, sourceSize)) <= handleTol) {
            return ViewerEditDragTarget{ selection, false, std::nullopt };
        }
        if (distanceToLineGeometry(point, line, sourceSize) <= tol) {
            return ViewerEditDragTarget{ selection, std::nullopt, std::nullopt };
        }
    }
    return std::nullopt;
}

// The topmost element of a point-like kind (markers, notes) within `radius`.
template <typename Element>
std::optional<int> pointElementAt(const std::vector<Element> &elements,
    const MeasurementDocument &shown, const QPointF &point, const QSizeF &sourceSize, double radius)
{
    for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
        const Element &element = elements[static_cast<size_t>(i)];
        if (shown.isLayerVisible(element.layerId)
            && distanceBetween(point, sourcePointOf(element.position, sourceSize)) <= radius) {
            return i;
        }
    }
    return std::nullopt;
}

// Finishes one area before going to the next, so the inside of an upper area hides the vertices of
// a lower one. A vertex can be caught from outside the polygon, but an edge has no tolerance of
// its own.
std::optional<ViewerEditDragTarget> areaHitAt(const MeasurementDocument &working,
    const MeasurementDocument &shown, const QPointF &point, const QSizeF &sourceSize, double tol)
{
    const double handleTol = kEditHandleFactor * tol;
    for (int i = static_cast<int>(working.areas.size()) - 1; i >= 0; --i) {
        const SketchArea &area = working.areas[static_cast<size_t>(i)];
        if (!shown.isLayerVisible(area.layerId)) {
            continue;
        }
        const SketchSelection selection{ SketchElementKind::area, i };
        std::vector<QPointF> vertices;
        vertices.reserve(area.points.size());
        for (const NormalizedPoint &p : area.points) {
            vertices.push_back(sourcePointOf(p, sourceSize));
        }
        // Vertices are tried in list order and the first within reach is taken, even when a later
        // one is nearer.
        for (int v = 0; v < static_cast<int>(vertices.size()); ++v) {
            if (distanceBetween(point, vertices[static_cast<size_t>(v)]) <= handleTol) {
                return ViewerEditDragTarget{ selection, std::nullopt, v };
            }
        }
        if (pointInPolygon(point, vertices)) {
            return ViewerEditDragTarget{ selection, std::nullopt, std::nullopt };
        }
    }
    return std::nullopt;
}

} // namespace

// Scales each axis by the photo's side: (0.25, 0.5) on a 4000 by 3000 photo gives (1000, 1500).
// Nothing is clamped, so a point outside 0 to 1 lands off the photo.
QPointF sourcePointOf(const NormalizedPoint &point, const QSizeF &sourceSize)
{
    return QPointF(point.x * sourceSize.width(), point.y * sourceSize.height());
}

QPointF sourcePointOf(const ReviewPoint &point, const QSizeF &sourceSize)
{
    return QPointF(point.x() * sourceSize.width(), point.y() * sourceSize.height());
}

ReviewPoint reviewPointOf(const NormalizedPoint &point)
{
    return ReviewPoint(point.x, point.y);
}

// Projects the point onto the line through a and b and clamps the foot to the segment. For a (0,
// 0), b (10, 0) and point (13, 4), t is 130 / 100, clamped to 1, so the foot is b and the distance
// 5.
double distanceToSegment(const QPointF &point, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    // Without this, coinciding ends would make t a division by zero.
    if (lengthSquared == 0) {
        return distanceBetween(point, a);
    }
    const double t = std::clamp(QPointF::dotProduct(point - a, ab) / lengthSquared, 0.0, 1.0);
    return distanceBetween(point, a + t * ab);
}

// Shared by lineHitAt and nearestLineAt, so a change here shifts both what the select tool grabs
// and which line a click selects.
double distanceToLineGeometry(
    const QPointF &point, const MeasurementLine &line, const QSizeF &sourceSize)
{
    const QPointF start = sourcePointOf(line.start, sourceSize);
    const QPointF end = sourcePointOf(line.end, sourceSize);
    double distance = distanceToSegment(point, start, end);
    if (line.isAnchored()) {
        // The extension lines belong to the line.
        distance = std::min({ distance,
            distanceToSegment(point, sourcePointOf(*line.korvaneStartAnchor, sourceSize), start),
            distanceToSegment(point, sourcePointOf(*line.korvaneEndAnchor, sourceSize), end) });
    }
    return distance;
}

// Sends a ray to the right of the point and flips `inside` at each edge it crosses. In the square
// from (0, 0) to (10, 10), point (5, 5) has one crossing at x = 10, while the left edge at x = 0
// does not count, so it is inside.
bool pointInPolygon(const QPointF &point, const std::vector<QPointF> &vertices)
{
    bool inside = false;
    const size_t count = vertices.size();
    // j trails i by one and starts at the last vertex, which closes the polygon. With no vertices
    // count - 1 wraps, but the loop ends before j is used.
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const QPointF &vi = vertices[i];
        const QPointF &vj = vertices[j];
        // Only edges with one end strictly below the ray's height and the other not are taken.
        // This skips horizontal edges, so the division cannot be by zero, and keeps a vertex level
        // with the point from being counted for both edges of a side that passes through it.
        if ((vi.y() > point.y()) != (vj.y() > point.y())) {
            const double x = (vj.x() - vi.x()) * (point.y() - vi.y()) / (vj.y() - vi.y()) + vi.x();
            if (point.x() < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The first kind with a match wins, even when an element of a later kind is nearer. Areas come
// last, as their insides would otherwise take presses on the markers and notes drawn over them. At
// scale 2 the reach is 7.5 source units for a line's body, 13.5 for a marker and 16.5 for a note.
std::optional<ViewerEditDragTarget> editHitAt(const MeasurementDocument &working,
    const MeasurementDocument &shown, const QPointF &sourcePos, const QSizeF &sourceSize,
    double viewScale)
{
    const double tol = kEditHitTolerance / viewScale;
    if (auto line = lineHitAt(working, shown, sourcePos, sourceSize, tol)) {
        return line;
    }
    if (auto marker = pointElementAt(
            working.markers, shown, sourcePos, sourceSize, kEditMarkerFactor * tol)) {
        return ViewerEditDragTarget{ { SketchElementKind::marker, *marker }, std::nullopt,
            std::nullopt };
    }
    if (auto note = pointElementAt(
            working.textNotes, shown, sourcePos, sourceSize, kEditTextFactor * tol)) {
        return ViewerEditDragTarget{ { SketchElementKind::text, *note }, std::nullopt,
            std::nullopt };
    }
    return areaHitAt(working, shown, sourcePos, sourceSize, tol);
}

std::optional<int> nearestLineAt(const MeasurementDocument &document,
    const QSet<QString> &hiddenLineIds, const QPointF &sourcePos, const QSizeF &sourceSize,
    double viewScale)
{
    std::optional<int> best;
    // One value serves as both the limit and the best distance so far, so a line exactly at the
    // tolerance still counts.
    double bestDistance = kLineSelectTolerance / viewScale;
    // From the last line down, taking equal distances too, so the earliest of equally near
    // lines is left.
    for (int i = static_cast<int>(document.lines.size()) - 1; i >= 0; --i) {
        const MeasurementLine &line = document.lines[static_cast<size_t>(i)];
        if (!isLineShown(line, document) || hiddenLineIds.contains(line.id)) {
            continue;
        }
        const double distance = distanceToLineGeometry(sourcePos, line, sourceSize);
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<RequestGrab> requestGrabAt(const QList<MissingMeasurementRequest> &requests,
    bool canEdit, const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale)
{
    const double tol = kRequestHitTolerance / viewScale;
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        const MissingMeasurementRequest &request = requests[i];
        if (request.status() == ReviewRequestStatus::withdrawn
            || (request.status() == ReviewRequestStatus::resolved && !canEdit)) {
            continue;
        }
        const QPointF start = sourcePointOf(request.geometry().start(), sourceSize);
        const QPointF end = sourcePointOf(request.geometry().end(), sourceSize);
        // Both ends lie on the segment, so a press near an end passes this test too and the
        // handles can be told apart afterwards.
        if (distanceToSegment(sourcePos, start, end) > tol) {
            continue;
        }
        int handle = 0;
        // The start is tried first and so wins on a short line. The ends need strictly less than
        // the tolerance, the body does not: a press exactly at it grabs the whole line.
        if (distanceBetween(sourcePos, start) < tol) {
            handle = 1;
        } else if (distanceBetween(sourcePos, end) < tol) {
            handle = 2;
        }
        return RequestGrab{ static_cast<int>(i), handle };
    }
    return std::nullopt;
}

// The offset is measured from `moveStart` on each call, so `original` must be the geometry from
// the start of the drag; passing an already moved one would add the offset twice.
std::optional<ReviewLineGeometry> movedRequestGeometry(const ReviewLineGeometry &original,
    int handle, const NormalizedPoint &point, const ReviewPoint &moveStart)
{
    double sx = original.start().x();
    double sy = original.start().y();
    double ex = original.end().x();
    double ey = original.end().y();
    if (handle == 1) {
        sx = point.x;
        sy = point.y;
    } else if (handle == 2) {
        ex = point.x;
        ey = point.y;
    } else {
        // The whole line moves, held on the photo so its shape never changes.
        const double dx =
            std::clamp(point.x - moveStart.x(), -std::min(sx, ex), 1 - std::max(sx, ex));
        // Each axis is held on its own, so a line stopped by one edge of the photo can still slide
        // along it. With ends at y 0.7 and 0.9 and an offset of 0.3, the bounds are -0.7 and 0.1,
        // so dy is 0.1 and the ends reach 0.8 and 1.
        const double dy =
            std::clamp(point.y - moveStart.y(), -std::min(sy, ey), 1 - std::max(sy, ey));
        sx += dx;
        ex += dx;
        sy += dy;
        ey += dy;
    }
    // Only exactly equal ends are refused; kMinReviewLineLength is not applied here.
    if (sx == ex && sy == ey) {
        return std::nullopt;
    }
    return ReviewLineGeometry(ReviewPoint(sx, sy), ReviewPoint(ex, ey));
}

bool reviewCommentContains(const ReviewComment &comment, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale)
{
    if (!comment.presentation() || comment.status() != ReviewCommentStatus::active) {
        return false;
    }
    const ReviewCommentPresentation &presentation = *comment.presentation();
    const QRectF bubble =
        layoutViewerReviewComment(comment.body(), presentation, sourceSize, viewScale).rect;
    if (sourcePos.x() >= bubble.left() && sourcePos.x() <= bubble.right()
        && sourcePos.y() >= bubble.top() && sourcePos.y() <= bubble.bottom()) {
        return true;
    }
    // The leader: a quadratic curve from the anchor over (anchor.x, target.y) to the point
    // of the bubble nearest to the anchor, tested chord by chord.
    const QPointF anchor = sourcePointOf(presentation.anchor(), sourceSize);
    // For a bubble spanning x 100 to 200 and y 50 to 80, an anchor at (40, 120) gives the target
    // (100, 80) and the control point (40, 80). An anchor inside the bubble is its own target,
    // which shrinks the curve to a point.
    const QPointF target(std::clamp(anchor.x(), bubble.left(), bubble.right()),
        std::clamp(anchor.y(), bubble.top(), bubble.bottom()));
    const QPointF control(anchor.x(), target.y());
    // Divided by the overlay's scale, not directly by the view scale as the other tolerances are.
    const double tol = kCommentLeaderTolerance / reviewOverlayScale(viewScale);
    QPointF previous = anchor;
    for (int i = 1; i <= kLeaderSamples; ++i) {
        const double t = static_cast<double>(i) / kLeaderSamples;
        const double u = 1 - t;
        // At the last step t is 1 and u is 0, so the final sample is the target itself and the
        // chords cover the curve from end to end.
        const QPointF sample = u * u * anchor + 2 * u * t * control + t * t * target;
        if (distanceToSegment(sourcePos, previous, sample) <= tol) {
            return true;
        }
        previous = sample;
    }
    return false;
}

// A resolved request counts here for every user; the limit to those who may edit is in
// requestGrabAt alone.
bool reviewRequestContains(const MissingMeasurementRequest &request, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale)
{
    if (request.status() == ReviewRequestStatus::withdrawn) {
        return false;
    }
    const QPointF start = sourcePointOf(request.geometry().start(), sourceSize);
    const QPointF end = sourcePointOf(request.geometry().end(), sourceSize);
    if (distanceToSegment(sourcePos, start, end) <= kRequestHitTolerance / viewScale) {
        return true;
    }
    // The label is laid out only when the line was missed.
    const QRectF label =
        layoutViewerReviewRequestLabel(start, end, viewerReviewRequestLabel(request),
            request.status() == ReviewRequestStatus::resolved, viewScale)
            .rect;
    return label.contains(sourcePos);
}

std::optional<int> reviewCommentAt(const QList<ReviewComment> &comments, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale)
{
    for (qsizetype i = comments.size() - 1; i >= 0; --i) {
        if (reviewCommentContains(comments[i], sourcePos, sourceSize, viewScale)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<int> reviewRequestAt(const QList<MissingMeasurementRequest> &requests,
    const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale)
{
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (reviewRequestContains(requests[i], sourcePos, sourceSize, viewScale)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool isOfferedPhotoLink(const SketchMarker &marker, const MeasurementDocument &document,
    const QString &shownCaptureId, const std::optional<QSet<QString>> &availableCaptureIds)
{
    // The optional is tested before it is read, so this order matters. Trimming only rules out
    // blank ids; the comparisons use the id as stored, spaces included.
    if (marker.symbol != SketchMarkerSymbol::photoLink || !marker.targetCaptureId
        || marker.targetCaptureId->trimmed().isEmpty()
        || *marker.targetCaptureId == shownCaptureId) {
        return false;
    }
    // No set means availability is not checked, while an empty set offers no link at all.
    if (availableCaptureIds && !availableCaptureIds->contains(*marker.targetCaptureId)) {
        return false;
    }
    // A marker whose layer is not in the document is not offered, and the null test must come
    // before the opacity is read.
    const SketchLayer *layer = document.layerById(marker.layerId);
    return layer && document.isLayerVisible(marker.layerId) && layer->opacity > 0;
}

std::optional<int> photoLinkMarkerAt(const MeasurementDocument &document,
    const QString &shownCaptureId, const std::optional<QSet<QString>> &availableCaptureIds,
    const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale,
    double markerViewportScale)
{
    // The larger radius is chosen in viewport units and then divided by the view scale. At view
    // scale 2, a marker scale of 1 gives max(17, 18) / 2 = 9, and a marker scale of 2 gives 34 / 2
    // = 17.
    const double radius =
        std::max(kPhotoLinkMarkerRadius * markerViewportScale, kMinPhotoLinkHitRadius) / viewScale;
    const auto &markers = document.markers;
    for (int i = static_cast<int>(markers.size()) - 1; i >= 0; --i) {
        const SketchMarker &marker = markers[static_cast<size_t>(i)];
        if (!isOfferedPhotoLink(marker, document, shownCaptureId, availableCaptureIds)) {
            continue;
        }
        const QPointF p = sourcePointOf(marker.position, sourceSize);
        if (std::hypot(p.x() - sourcePos.x(), p.y() - sourcePos.y()) <= radius) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace korvane
