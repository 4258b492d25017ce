/*
 * Converts points between the frames of the photo view and computes the transforms that fit, zoom,
 * centre and focus it. A viewport point becomes a photo point by undoing the transform, then the
 * quarter turns, then dividing by the source size; the way back runs in reverse. The transform
 * builders are pure functions that return a new value. Those for centring and focusing pass their
 * result through `constrainTransform`, while `scaledAbout` and `interpolate` leave that to the
 * caller.
 */
#include "canvas/canvas_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Photo side at which the painter draws markers at scale 1.
constexpr double kMarkerReferenceSide = 800;
// The painter's marker scale stays within this range, and so does the zoom it divides by.
constexpr double kMaxMarkerScale = 5;

} // namespace

// With a 2400 by 1600 source and one quarter turn, canvas point (400, 600) becomes source point
// (600, 1200) and so (0.25, 0.75).
std::optional<NormalizedPoint> CanvasViewGeometry::normalizedPointAt(const QPointF &viewPos) const
{
    // Before the view has its sizes, or with a scale that is zero, negative or not finite, the
    // divisions below would have no meaning.
    if (!hasPositiveSides(viewportSize) || !hasPositiveSides(canvasSize)
        || !hasPositiveSides(sourceSize) || !transform.isInvertible()) {
        return std::nullopt;
    }
    const QPointF canvasPos = transform.mapToCanvas(viewPos);
    // The far edges are exclusive: a point at exactly the canvas width is already off the photo.
    if (canvasPos.x() < 0 || canvasPos.y() < 0 || canvasPos.x() >= canvasSize.width()
        || canvasPos.y() >= canvasSize.height()) {
        return std::nullopt;
    }
    const QPointF source = sourcePointFor(canvasPos, sourceSize, quarterTurns);
    return NormalizedPoint{ std::clamp(source.x() / sourceSize.width(), 0.0, 1.0),
        std::clamp(source.y() / sourceSize.height(), 0.0, 1.0) };
}

QPointF CanvasViewGeometry::sourcePointOf(const NormalizedPoint &point) const
{
    return QPointF(point.x * sourceSize.width(), point.y * sourceSize.height());
}

QPointF CanvasViewGeometry::viewportPointOfSource(const QPointF &sourcePos) const
{
    return transform.mapToViewport(rotatedPointFor(sourcePos, sourceSize, quarterTurns));
}

// The matrix form of `rotatedPointFor`. QTransform applies the call made last to the point first,
// so the rotation about the origin comes before the shift that brings the photo back to positive
// coordinates. One turn takes (x, y) to (-y, x), then to (h - y, x). The turns are not reduced
// here, so the field has to hold 0 to 3.
QTransform CanvasViewGeometry::sourceToCanvas() const
{
    const double w = sourceSize.width();
    const double h = sourceSize.height();
    QTransform t;
    switch (quarterTurns) {
    case 1:
        t.translate(h, 0);
        t.rotate(90);
        break;
    case 2:
        t.translate(w, h);
        t.rotate(180);
        break;
    case 3:
        t.translate(0, w);
        t.rotate(270);
        break;
    default:
        break;
    }
    return t;
}

// A 1600 unit shorter side gives 2. At fit scale 0.3 and zoom 4 the view scale is 1.2, so the
// result is 2 / 4 * 1.2 = 0.6, the same as at zoom 1. Past zoom 5 the divisor stays at 5 and
// markers grow on screen with the photo.
double CanvasViewGeometry::markerViewportScale() const
{
    const double drawing =
        std::clamp(std::min(sourceSize.width(), sourceSize.height()) / kMarkerReferenceSide, 1.0,
            kMaxMarkerScale);
    return drawing / std::clamp(relativeZoom, 1.0, kMaxMarkerScale) * transform.scale;
}

// A default QSizeF is -1 by -1 and fails here, as do NaN sides.
bool hasPositiveSides(const QSizeF &size)
{
    return size.width() > 0 && size.height() > 0;
}

// Only shrinks: 4800 by 3600 becomes 2400 by 1800, while a smaller image keeps its size. Sides are
// not rounded.
QSizeF viewerDisplaySize(int imageWidth, int imageHeight)
{
    const double longer = std::max(imageWidth, imageHeight);
    const double k = longer > kMaxDisplaySide ? kMaxDisplaySide / longer : 1.0;
    return QSizeF(imageWidth * k, imageHeight * k);
}

QSizeF rotatedSize(const QSizeF &displaySize, int quarterTurns)
{
    return (quarterTurns & 1) ? displaySize.transposed() : displaySize;
}

// `display` is the size before the turn. In a 100 by 60 frame, one turn takes (10, 20) to (40,
// 10). The mask makes -1 count as three turns.
QPointF rotatedPointFor(const QPointF &p, const QSizeF &display, int quarterTurns)
{
    const double w = display.width();
    const double h = display.height();
    switch (quarterTurns & 3) {
    case 1:
        return QPointF(h - p.y(), p.x());
    case 2:
        return QPointF(w - p.x(), h - p.y());
    case 3:
        return QPointF(p.y(), w - p.x());
    default:
        return p;
    }
}

// The inverse of `rotatedPointFor`, also given the unturned size: (40, 10) goes back to (10, 20).
QPointF sourcePointFor(const QPointF &p, const QSizeF &display, int quarterTurns)
{
    const double w = display.width();
    const double h = display.height();
    switch (quarterTurns & 3) {
    case 1:
        return QPointF(p.y(), h - p.x());
    case 2:
        return QPointF(w - p.x(), h - p.y());
    case 3:
        return QPointF(w - p.y(), p.x());
    default:
        return p;
    }
}

// Content of 1000 in a viewport of 600 may shift from -400 to 0. The early return also keeps the
// clamp's bounds in order, since shorter content would make the lower one positive.
double lockedTranslation(double translation, double contentLength, double viewportLength)
{
    if (contentLength <= viewportLength) {
        return (viewportLength - contentLength) / 2;
    }
    return std::clamp(translation, viewportLength - contentLength, 0.0);
}

CanvasTransform constrainTransform(
    CanvasTransform transform, const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    transform.translation = QPointF(lockedTranslation(transform.translation.x(),
                                        canvasSize.width() * transform.scale, viewportSize.width()),
        lockedTranslation(transform.translation.y(), canvasSize.height() * transform.scale,
            viewportSize.height()));
    return transform;
}

double fitScaleFor(const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    return std::min(
        viewportSize.width() / canvasSize.width(), viewportSize.height() / canvasSize.height());
}

// A 2400 by 1600 canvas in a 1200 by 900 viewport gets scale 0.5 and translation (0, 50). Canvas
// sides must not be zero.
CanvasTransform fitTransform(const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    const double fit = fitScaleFor(canvasSize, viewportSize);
    return { fit,
        QPointF((viewportSize.width() - canvasSize.width() * fit) / 2,
            (viewportSize.height() - canvasSize.height() * fit) / 2) };
}

QRectF visibleRectFor(
    const CanvasTransform &transform, const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    if (!hasPositiveSides(viewportSize) || !hasPositiveSides(canvasSize)
        || !transform.isInvertible()) {
        return QRectF();
    }
    const QRectF visible(transform.mapToCanvas(QPointF(0, 0)),
        transform.mapToCanvas(QPointF(viewportSize.width(), viewportSize.height())));
    return visible.intersected(QRectF(QPointF(0, 0), canvasSize));
}

// Keeps the canvas point under `focus` in place. From scale 1 without translation, doubling about
// (100, 50) gives translation (-100, -50), and canvas point (100, 50) still maps to (100, 50).
CanvasTransform scaledAbout(
    const CanvasTransform &transform, double targetScale, const QPointF &focus)
{
    const double r = targetScale / transform.scale;
    return { targetScale, focus - r * focus + r * transform.translation };
}

CanvasTransform centeredOn(
    const QPointF &canvasPos, double scale, const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    const QPointF clamped(std::clamp(canvasPos.x(), 0.0, canvasSize.width()),
        std::clamp(canvasPos.y(), 0.0, canvasSize.height()));
    const QPointF centre(viewportSize.width() / 2, viewportSize.height() / 2);
    // Near an edge the constraint wins over centring: at scale 1, with a canvas 1000 wide and a
    // viewport of 400, x = 100 stays at 100 instead of moving to 200.
    return constrainTransform({ scale, centre - clamped * scale }, canvasSize, viewportSize);
}

CanvasTransform focusBoxTransform(
    const QRectF &box, double fitScale, const QSizeF &canvasSize, const QSizeF &viewportSize)
{
    // On a canvas 2400 wide, a box of 100 gets the minimum margin 80, one of 500 gets 120, and one
    // of 2000 is capped at 240.
    const double marginX =
        std::max(kFocusMargin, std::min(0.1 * canvasSize.width(), 0.24 * box.width()));
    const double marginY =
        std::max(kFocusMargin, std::min(0.12 * canvasSize.height(), 0.24 * box.height()));
    const QRectF grown = box.adjusted(-marginX, -marginY, marginX, marginY)
                             .intersected(QRectF(QPointF(0, 0), canvasSize));
    // The lower bound of 1 avoids dividing by zero when the box lies off the canvas and the
    // intersection is empty.
    const double scale = std::clamp(std::min(viewportSize.width() / std::max(1.0, grown.width()),
                                        viewportSize.height() / std::max(1.0, grown.height())),
        fitScale, kMaxRelativeZoom * fitScale);
    const QPointF centre(viewportSize.width() / 2, viewportSize.height() / 2);
    return constrainTransform({ scale, centre - grown.center() * scale }, canvasSize, viewportSize);
}

// Fast at first, then slowing: halfway through the time, 0.875 of the way is done.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Scale and translation share one linear `t`, so a canvas point travels in a straight line across
// the viewport.
CanvasTransform interpolate(const CanvasTransform &from, const CanvasTransform &to, double t)
{
    return { from.scale + (to.scale - from.scale) * t,
        from.translation + (to.translation - from.translation) * t };
}

} // namespace korvane
