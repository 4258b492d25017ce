/*
 * Computes where a measurement line is drawn between its anchors and how it changes when one end
 * is moved. The work is done in pixels, with u = (cosine, sine) along the line and n = (-sine,
 * cosine) across it, and results are divided back into fractions of the photo. Moving an end of an
 * anchored line that is not orthogonal reads angle and offset off the drawn segment, then projects
 * both anchors again with them.
 */
#include "model/line_geometry.h"

#include "model/measurement_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Below this a direction component counts as zero: that axis bounds nothing.
constexpr double kAxisEpsilon = 1e-12;
// An orthogonal line is vertical when its ends differ by more than this in y.
constexpr double kVerticalTolerance = 0.000001;

struct OffsetLimits
{
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();

    // Equal limits are not empty: exactly one offset still fits.
    bool isEmpty() const { return lower > upper; }
};

void bound(OffsetLimits &limits, double a, double b)
{
    // The two values come in either order, because dividing by a negative sine or cosine swaps
    // them. A call can narrow the range but not widen it.
    limits.lower = std::max(limits.lower, std::min(a, b));
    limits.upper = std::min(limits.upper, std::max(a, b));
}

// The offsets t for which s·u + t·n lies inside the photo rectangle.
OffsetLimits offsetLimits(double s, double cosine, double sine, double width, double height)
{
    OffsetLimits limits;
    // x = s·cosine - t·sine has to stay within 0..width, and solving for t at both edges gives the
    // bounds. With a sine near zero x hardly depends on t, and the division would yield huge or
    // undefined limits.
    if (std::fabs(sine) >= kAxisEpsilon) {
        bound(limits, (-s * cosine) / -sine, (width - s * cosine) / -sine);
    }
    if (std::fabs(cosine) >= kAxisEpsilon) {
        bound(limits, (-s * sine) / cosine, (height - s * sine) / cosine);
    }
    return limits;
}

// Lowers `fraction` so that `position + fraction·step` stays within 0..1.
void keepInside(double &fraction, double position, double step)
{
    if (step > kAxisEpsilon) {
        // From position 0.8 with step 0.4 the edge at 1 is reached at (1 - 0.8) / 0.4 = 0.5, so
        // half the step remains.
        fraction = std::min(fraction, (1 - position) / step);
    } else if (step < -kAxisEpsilon) {
        fraction = std::min(fraction, -position / step);
    }
}

} // namespace

AlignedKorvaneSegment projectAlignedKorvane(const NormalizedPoint &startAnchor,
    const NormalizedPoint &endAnchor, double angleRadians, double offsetPixels, double photoWidth,
    double photoHeight)
{
    const double width = std::max(1.0, photoWidth);
    const double height = std::max(1.0, photoHeight);
    const double cosine = std::cos(angleRadians);
    const double sine = std::sin(angleRadians);
    const double sStart = startAnchor.x * width * cosine + startAnchor.y * height * sine;
    const double sEnd = endAnchor.x * width * cosine + endAnchor.y * height * sine;

    const OffsetLimits startLimits = offsetLimits(sStart, cosine, sine, width, height);
    const OffsetLimits endLimits = offsetLimits(sEnd, cosine, sine, width, height);
    OffsetLimits limits{ std::max(startLimits.lower, endLimits.lower),
        std::min(startLimits.upper, endLimits.upper) };
    // No single offset suits both ends, so the start's range decides and `fraction` cuts the end
    // back further down.
    if (limits.isEmpty()) {
        limits = startLimits;
    }
    // At angle 0 in a 1000 × 500 photo the range is 0..500, so an offset of 600 becomes 500 and
    // the line lies at y = 1.
    const double offset = std::max(limits.lower, std::min(limits.upper, offsetPixels));

    const double x = (sStart * cosine - offset * sine) / width;
    const double y = (sStart * sine + offset * cosine) / height;
    const double dx = cosine * (sEnd - sStart) / width;
    const double dy = sine * (sEnd - sStart) / height;
    double fraction = 1;
    keepInside(fraction, x, dx);
    keepInside(fraction, y, dy);
    // Rounding can put the start a hair outside the photo and make the fraction negative; the
    // lower limit keeps the end from running backwards.
    fraction = std::clamp(fraction, 0.0, 1.0);

    return { NormalizedPoint{ x, y }.clamped(),
        NormalizedPoint{ x + fraction * dx, y + fraction * dy }.clamped() };
}

// Keeps the drawn line's direction and offset while the anchors change. If both drawn ends
// coincide, atan2 gives 0 and the line is treated as horizontal.
MeasurementLine MeasurementLine::reprojectAlignedKorvane(const NormalizedPoint &startAnchor,
    const NormalizedPoint &endAnchor, double photoWidth, double photoHeight) const
{
    if (!isAnchored() || isOrthogonalKorvane) {
        return *this;
    }
    const double width = std::max(1.0, photoWidth);
    const double height = std::max(1.0, photoHeight);
    // Angle and offset of the drawn segment as it is now, in pixel space.
    const double angle = std::atan2((end.y - start.y) * height, (end.x - start.x) * width);
    // This is the start's component along n. Every point on the line has the same one, so it fixes
    // the line whatever its length.
    const double offset = -start.x * width * std::sin(angle) + start.y * height * std::cos(angle);
    const AlignedKorvaneSegment segment =
        projectAlignedKorvane(startAnchor, endAnchor, angle, offset, width, height);
    return copyWith({ .start = segment.start,
        .end = segment.end,
        .korvaneStartAnchor = startAnchor,
        .korvaneEndAnchor = endAnchor });
}

// The moved end gives up its node id in every branch, since it no longer has to lie where that
// node does.
MeasurementLine MeasurementLine::copyWithMeasurementEndpoint(
    const NormalizedPoint &point, bool isStart, double photoWidth, double photoHeight) const
{
    const NormalizedPoint target = point.clamped();
    if (!isAnchored()) {
        return isStart ? copyWith({ .start = target, .clearStartNodeId = true })
                       : copyWith({ .end = target, .clearEndNodeId = true });
    }
    if (isOrthogonalKorvane) {
        // The drawn end slides along the line's axis; the anchor goes where the user points.
        const bool vertical = std::fabs(start.y - end.y) > kVerticalTolerance;
        // For a horizontal line at y = 0.5, dragging the end to (0.9, 0.7) draws it at (0.9, 0.5)
        // and anchors it at (0.9, 0.7).
        const NormalizedPoint endpoint =
            vertical ? NormalizedPoint{ start.x, target.y } : NormalizedPoint{ target.x, start.y };
        return isStart
            ? copyWith(
                { .start = endpoint, .korvaneStartAnchor = target, .clearStartNodeId = true })
            : copyWith({ .end = endpoint, .korvaneEndAnchor = target, .clearEndNodeId = true });
    }
    // Both ends are computed anew, because clamping the offset can shift the whole line.
    // Dereferencing the other anchor relies on the isAnchored() test above.
    const MeasurementLine reprojected = isStart
        ? reprojectAlignedKorvane(target, *korvaneEndAnchor, photoWidth, photoHeight)
        : reprojectAlignedKorvane(*korvaneStartAnchor, target, photoWidth, photoHeight);
    return isStart ? reprojected.copyWith({ .clearStartNodeId = true })
                   : reprojected.copyWith({ .clearEndNodeId = true });
}

} // namespace korvane
