/*
 * Moves measurement documents between a photo and its rectified plane, and turns their lines to
 * follow the photographed surface or a drawn edge. The constructor solves a homography in each
 * direction from the four corners. Correcting a document sends its lines, notes, markers and areas
 * through the plane map, while aligning straightens a line on the plane and maps it back into the
 * photo. Guide alignment needs neither map and works in photo pixels. Both alignments collect
 * their changes in AlignedLines, which builds and validates a new document, so the one passed in
 * is left as it was.
 */
#include "editing/perspective/viewer_perspective_geometry.h"

#include "base/failure.h"
#include "editing/perspective/perspective_line_rules.h"
#include "model/measurement_document.h"
#include "model/photo_perspective_correction.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Points within this much of the plane's border still count as on it (rounding of the maps).
constexpr double kInsideLow = -1e-7;
// With this slack a mapped coordinate of 1.00000005 still counts as inside, while 1.000001 does
// not.
constexpr double kInsideHigh = 1.0000001;
// Two points this close (in summed coordinates) are the same point.
constexpr double kSamePoint = 1e-9;
// Alignment leaves a line alone when it would collapse or barely move.
constexpr double kCollapsedSquaredLength = 1e-8;
// Compared with the sum that movement() returns, in normalized units: on a photo 4000 pixels wide,
// 1e-7 is 0.0004 pixel.
constexpr double kAlignedAlready = 1e-7;
constexpr double kGuideUnmoved = 1e-8;
constexpr double kMinimumLinePixels = 1;
constexpr double kMinimumGeometryGuidePixels = 2;

// The order must match m_corners, because the homographies pair the points index by index; y grows
// downwards, so (0, 1) is the bottom-left corner.
const std::array<QPointF, 4> kUnitSquare{ QPointF(0, 0), QPointF(1, 0), QPointF(1, 1),
    QPointF(0, 1) };

QPointF toQPointF(const NormalizedPoint &point)
{
    return QPointF(point.x, point.y);
}

NormalizedPoint toNormalized(QPointF point)
{
    return NormalizedPoint{ point.x(), point.y() };
}

// A NaN or infinite coordinate counts as outside, so such a result of the projective map is
// rejected before it can be clamped into a plausible point.
bool isInside(const NormalizedPoint &point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && point.x >= kInsideLow
        && point.x <= kInsideHigh && point.y >= kInsideLow && point.y <= kInsideHigh;
}

bool isSamePoint(const NormalizedPoint &a, const NormalizedPoint &b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) < kSamePoint;
}

// Adds up the shifts of both ends in normalized units, start against start and end against end, so
// a line with swapped ends would count as moved.
double movement(
    const MeasurementLine &line, const NormalizedPoint &start, const NormalizedPoint &end)
{
    return std::abs(start.x - line.start.x) + std::abs(start.y - line.start.y)
        + std::abs(end.x - line.end.x) + std::abs(end.y - line.end.y);
}

// Each axis is scaled by its own pixel size first, since a normalized unit is not equally long
// both ways: on a 4000 by 3000 photo a difference of (0.1, 0.1) is 400 by 300 pixels, so 500.
double normalizedPixelDistance(
    const NormalizedPoint &p, const NormalizedPoint &q, int width, int height)
{
    return std::hypot((p.x - q.x) * width, (p.y - q.y) * height);
}

// Collects the turned lines of an alignment and builds the checked result.
class AlignedLines
{
public:
    // Only a reference to the document is kept, so it must outlive this object; the lines are
    // copied because change() replaces them one by one.
    explicit AlignedLines(const MeasurementDocument &document)
        : m_document(document)
        , m_lines(document.lines)
    {
    }

    // The new ends are computed for this line alone, so it gives up its anchors and both node ids
    // instead of staying tied to points that other lines may share. Clamping takes off the small
    // overshoot that isInside() lets through.
    void change(size_t index, const NormalizedPoint &start, const NormalizedPoint &end)
    {
        MeasurementLineChanges changes;
        changes.start = start.clamped();
        changes.end = end.clamped();
        changes.isOrthogonalKorvane = false;
        changes.clearKorvaneAnchors = true;
        changes.clearStartNodeId = true;
        changes.clearEndNodeId = true;
        m_lines[index] = m_lines[index].copyWith(changes);
        m_changedIds.insert(m_lines[index].id);
    }

    // An area calibrated by a turned line loses its calibration, as its reference has changed;
    // other areas keep theirs. The document is validated even when no line was turned.
    MeasurementDocument result() const
    {
        std::vector<SketchArea> areas = m_document.areas;
        for (SketchArea &area : areas) {
            if (area.referenceLineId && m_changedIds.contains(*area.referenceLineId)) {
                SketchAreaChanges changes;
                changes.clearCalibration = true;
                area = area.copyWith(changes);
            }
        }
        MeasurementDocumentChanges changes;
        changes.lines = m_lines;
        changes.areas = std::move(areas);
        MeasurementDocument aligned = m_document.copyWith(changes);
        aligned.validate();
        return aligned;
    }

private:
    const MeasurementDocument &m_document;
    std::vector<MeasurementLine> m_lines;
    QSet<QString> m_changedIds;
};

} // namespace

ViewerPerspectiveGeometry::ViewerPerspectiveGeometry(const PhotoPerspectiveCorrection &correction)
{
    correction.validate();
    // This order is what kUnitSquare expects: the top-left corner goes to (0, 0) and the
    // bottom-right one to (1, 1). Swapping two corners would mirror or twist the plane.
    m_corners = { correction.topLeft, correction.topRight, correction.bottomRight,
        correction.bottomLeft };
    std::array<QPointF, 4> photoCorners;
    for (int i = 0; i < 4; ++i) {
        photoCorners[i] = toQPointF(m_corners[i]);
    }
    m_toPlane = Homography::between(photoCorners, kUnitSquare);
    // Solved from the same four pairs with the roles exchanged, so it undoes m_toPlane up to
    // rounding.
    m_toSource = Homography::between(kUnitSquare, photoCorners);
}

NormalizedPoint ViewerPerspectiveGeometry::mapToPlane(const NormalizedPoint &photoPoint) const
{
    return toNormalized(m_toPlane.map(toQPointF(photoPoint)));
}

NormalizedPoint ViewerPerspectiveGeometry::mapToPhoto(const NormalizedPoint &planePoint) const
{
    return toNormalized(m_toSource.map(toQPointF(planePoint)));
}

// Checks before clamping: a point truly off the plane must fail, as clamping it would silently
// shift it to the border. After the check, clamping removes only rounding.
NormalizedPoint ViewerPerspectiveGeometry::correctPoint(const NormalizedPoint &photoPoint) const
{
    const NormalizedPoint planePoint = mapToPlane(photoPoint);
    if (!isInside(planePoint)) {
        throw FormatException(
            QStringLiteral("Izbrani vogali bi odrezali obstoječe oznake. Razširi izbrano ravnino, "
                           "da bodo vse oznake znotraj nje."));
    }
    return planePoint.clamped();
}

// The first point that falls off the plane ends the whole correction with an exception. The new
// elements are gathered in local vectors, so no half-corrected document can come out.
MeasurementDocument ViewerPerspectiveGeometry::correctDocument(
    const MeasurementDocument &document) const
{
    std::vector<MeasurementLine> lines;
    lines.reserve(document.lines.size());
    for (const MeasurementLine &line : document.lines) {
        // An end that sat apart from its anchor was drawn at an offset from the shared node:
        // without the anchor it can no longer follow that node, so it lets go of it, and a
        // lock that the node gave it becomes the line's own.
        const bool startDetached =
            line.korvaneStartAnchor && !isSamePoint(line.start, *line.korvaneStartAnchor);
        const bool endDetached =
            line.korvaneEndAnchor && !isSamePoint(line.end, *line.korvaneEndAnchor);
        // Only a detached end hands its lock over. An end that sits on its anchor keeps its node
        // id, and with it the lock that the node holds.
        auto lockedByNode = [&](bool detached, const std::optional<QString> &nodeId) {
            return detached && nodeId && document.lockedNodeIds.count(*nodeId) > 0;
        };
        MeasurementLineChanges changes;
        // The drawn ends are mapped, not the anchors, so a line stays where it was seen even if it
        // was offset from its node.
        changes.start = correctPoint(line.start);
        changes.end = correctPoint(line.end);
        changes.isOrthogonalKorvane = false;
        changes.clearKorvaneAnchors = true;
        changes.clearStartNodeId = startDetached;
        changes.clearEndNodeId = endDetached;
        changes.isLocked = line.isLocked || lockedByNode(startDetached, line.startNodeId)
            || lockedByNode(endDetached, line.endNodeId);
        lines.push_back(line.copyWith(changes));
    }

    std::vector<SketchTextNote> textNotes;
    textNotes.reserve(document.textNotes.size());
    for (const SketchTextNote &note : document.textNotes) {
        SketchTextNoteChanges changes;
        changes.position = correctPoint(note.position);
        textNotes.push_back(note.copyWith(changes));
    }

    std::vector<SketchMarker> markers;
    markers.reserve(document.markers.size());
    for (const SketchMarker &marker : document.markers) {
        SketchMarkerChanges changes;
        changes.position = correctPoint(marker.position);
        markers.push_back(marker.copyWith(changes));
    }

    std::vector<SketchArea> areas;
    areas.reserve(document.areas.size());
    for (const SketchArea &area : document.areas) {
        std::vector<NormalizedPoint> points;
        points.reserve(area.points.size());
        for (const NormalizedPoint &point : area.points) {
            points.push_back(correctPoint(point));
        }
        SketchAreaChanges changes;
        changes.points = std::move(points);
        // The warp stretches different parts of the photo differently, so a scale taken before it
        // no longer fits the mapped outline.
        changes.clearCalibration = true;
        areas.push_back(area.copyWith(changes));
    }

    MeasurementDocumentChanges changes;
    changes.lines = std::move(lines);
    changes.textNotes = std::move(textNotes);
    changes.markers = std::move(markers);
    changes.areas = std::move(areas);
    MeasurementDocument corrected = document.copyWith(changes);
    corrected.validate();
    return corrected;
}

// A line that does not lie on the plane is skipped here, whereas correctDocument() fails for it,
// because nothing is cut off when the photo itself stays unwarped.
MeasurementDocument ViewerPerspectiveGeometry::alignKorvanes(const MeasurementDocument &document,
    const QSet<QString> &hiddenLineIds, int imageWidth, int imageHeight,
    const std::optional<QString> &selectedLineId) const
{
    if (imageWidth < 1 || imageHeight < 1) {
        throw FormatException(QStringLiteral("Velikost fotografije ni veljavna."));
    }
    const auto &[topLeft, topRight, bottomRight, bottomLeft] = m_corners;
    // The plane has no pixel size of its own, so the mean of two opposite edges stands for it: a
    // top edge of 1000 and a bottom edge of 1400 pixels give a width of 1200.
    const double planeWidth =
        (normalizedPixelDistance(topLeft, topRight, imageWidth, imageHeight)
            + normalizedPixelDistance(bottomLeft, bottomRight, imageWidth, imageHeight))
        / 2;
    const double planeHeight =
        (normalizedPixelDistance(topLeft, bottomLeft, imageWidth, imageHeight)
            + normalizedPixelDistance(topRight, bottomRight, imageWidth, imageHeight))
        / 2;

    AlignedLines aligned(document);
    for (size_t index = 0; index < document.lines.size(); ++index) {
        const MeasurementLine &line = document.lines[index];
        if (!isPerspectiveLineInScope(document, line, hiddenLineIds, selectedLineId)) {
            continue;
        }
        const NormalizedPoint planeStart = mapToPlane(line.start);
        const NormalizedPoint planeEnd = mapToPlane(line.end);
        if (!isInside(planeStart) || !isInside(planeEnd)) {
            continue;
        }
        // The weights undo the squeeze into a unit square. With a plane of 1200 by 600, a line
        // spanning 0.3 by 0.4 measures 360 by 240 and counts as horizontal, though its y
        // difference is larger. A tie is horizontal too.
        const bool horizontal = std::abs(planeEnd.x - planeStart.x) * planeWidth
            >= std::abs(planeEnd.y - planeStart.y) * planeHeight;
        NormalizedPoint straightStart = planeStart;
        NormalizedPoint straightEnd = planeEnd;
        if (horizontal) {
            // Levelling at the mean turns the line about its middle on the plane: ends at y 0.40
            // and 0.44 both go to 0.42, and their x values stay.
            straightStart.y = straightEnd.y = (planeStart.y + planeEnd.y) / 2;
        } else {
            straightStart.x = straightEnd.x = (planeStart.x + planeEnd.x) / 2;
        }
        const NormalizedPoint newStart = mapToPhoto(straightStart);
        const NormalizedPoint newEnd = mapToPhoto(straightEnd);
        if (!isInside(newStart) || !isInside(newEnd)) {
            continue;
        }
        const double dx = newEnd.x - newStart.x;
        const double dy = newEnd.y - newStart.y;
        // The first limit is a squared length, so it stands for 0.0001 in normalized units.
        // Leaving an unmoved line out matters, because change() would strip its nodes and the
        // calibration of areas that refer to it.
        if (dx * dx + dy * dy < kCollapsedSquaredLength
            || movement(line, newStart, newEnd) < kAlignedAlready) {
            continue;
        }
        aligned.change(index, newStart, newEnd);
    }
    return aligned.result();
}

MeasurementDocument ViewerPerspectiveGeometry::alignToEdgeGuides(
    const MeasurementDocument &document, const std::vector<PhotoEdgeGuide> &guides,
    const QSet<QString> &hiddenLineIds, int imageWidth, int imageHeight,
    const std::optional<QString> &selectedLineId)
{
    if (imageWidth <= 0 || imageHeight <= 0 || guides.empty()) {
        throw FormatException(QStringLiteral("Najprej označi rob na fotografiji."));
    }
    // Every guide is checked before any line is turned, including guides that no line ends up
    // using.
    for (const PhotoEdgeGuide &guide : guides) {
        guide.validate();
    }
    const double width = imageWidth;
    const double height = imageHeight;

    AlignedLines aligned(document);
    for (size_t index = 0; index < document.lines.size(); ++index) {
        const MeasurementLine &line = document.lines[index];
        if (!isPerspectiveLineInScope(document, line, hiddenLineIds, selectedLineId)) {
            continue;
        }
        // Directions are compared in pixels, since on a photo that is not square the normalized
        // differences would give a skewed angle.
        const double dx = (line.end.x - line.start.x) * width;
        const double dy = (line.end.y - line.start.y) * height;
        const PhotoEdgeAxis axis = photoEdgeAxisOf(line, imageWidth, imageHeight);
        // A selected line takes the only guide whatever its axis.
        const bool anyAxis = selectedLineId && guides.size() == 1;
        // When several guides share an axis, the first in the list is taken.
        const auto guide = std::find_if(guides.begin(), guides.end(),
            [&](const PhotoEdgeGuide &g) { return anyAxis || g.axis == axis; });
        if (guide == guides.end()) {
            continue;
        }
        double gx = (guide->end.x - guide->start.x) * width;
        double gy = (guide->end.y - guide->start.y) * height;
        const double lineLength = std::hypot(dx, dy);
        const double guideLength = std::hypot(gx, gy);
        if (lineLength < kMinimumLinePixels || guideLength < kMinimumGeometryGuidePixels) {
            continue;
        }
        // A guide may have been drawn either way. Flipping it when it points against the line
        // keeps the turn within 90 degrees and the start on its own side: line (100, 0) with guide
        // (-50, 10) gives -5000, so the guide becomes (50, -10).
        if (dx * gx + dy * gy < 0) {
            gx = -gx;
            gy = -gy;
        }
        const double mx = (line.start.x + line.end.x) * width / 2;
        const double my = (line.start.y + line.end.y) * height / 2;
        const double hx = gx / guideLength * lineLength / 2;
        const double hy = gy / guideLength * lineLength / 2;
        const NormalizedPoint newStart{ (mx - hx) / width, (my - hy) / height };
        const NormalizedPoint newEnd{ (mx + hx) / width, (my + hy) / height };
        // One line leaving the photo fails the whole alignment; the lines already turned exist
        // only in the local collector and are dropped with it.
        if (!isInside(newStart) || !isInside(newEnd)) {
            throw FormatException(
                QStringLiteral("Ta smer bi premaknila del kote iz fotografije. Izberi bližji rob "
                               "ali prilagodi samo izbrano koto."));
        }
        if (movement(line, newStart, newEnd) < kGuideUnmoved) {
            continue;
        }
        aligned.change(index, newStart, newEnd);
    }
    return aligned.result();
}

} // namespace korvane
