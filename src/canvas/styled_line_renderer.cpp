/*
 * Draws measurement lines, their end marks, polyline nodes and extension lines on a SketchCanvas.
 * A line is built from stacked strokes: a wide black halo, the coloured core and, for some styles,
 * a thin white highlight; later strokes cover earlier ones, so their order matters. linePasses
 * derives these strokes from the style's metrics, and the line's pattern and decoration then
 * decide which geometry they follow. Extension lines are computed here and drawn as ordinary
 * styled lines. Lengths are multiplied by the drawing scale, and no state is kept between calls.
 */
#include "canvas/styled_line_renderer.h"

#include "canvas/path_contours.h"
#include "canvas/sketch_canvas.h"
#include "canvas/sketch_line_visual_metrics.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace korvane {

namespace {

// Straight dashes: 13 long with gaps of 8, the first beginning at the start.
constexpr double kDashLength = 13;
// A dash of 13 plus a gap of 8; it must stay larger than kDashLength for gaps to remain.
constexpr double kDashPeriod = 21;
// Dashes along a path follow the contour's length with this period.
constexpr double kPathDashPeriod = 12;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// Scales the colour's own alpha instead of replacing it: alpha 0.5 times factor 0.5 gives 0.25, so
// a translucent colour stays translucent.
QColor timesAlpha(const QColor &color, double factor)
{
    return withAlpha(color, color.alphaF() * factor);
}

double length(QPointF vector)
{
    return std::hypot(vector.x(), vector.y());
}

// Turns a vector a quarter turn, keeping its length: (1, 0) becomes (0, 1), which points down
// where y grows downwards.
QPointF normalOf(QPointF direction)
{
    return QPointF(-direction.y(), direction.x());
}

// The three passes of one line; `highlight` is absent when the style or the selection has none.
struct LinePasses
{
    StrokeStyle halo;
    StrokeStyle core;
    std::optional<StrokeStyle> highlight;
};

LinePasses linePasses(const SketchLineVisualMetrics &m, SketchLineVisualStyle style,
    const QColor &color, double strokeWidth, double scale, const StyledLineOptions &options)
{
    const double o = options.opacity;
    // Selection adds one unit before scaling. With widthFactor 1, haloExtra 4, stroke width 3 and
    // scale 2, an unselected core is 6 wide, the halo 4 × 2 + 6 = 14 and the highlight 0.28 × 6 =
    // 1.68. At stroke width 1.5 the halo adds only half as much: 4 + 3 = 7.
    const double coreWidth = (m.widthFactor * strokeWidth + (options.selected ? 1 : 0)) * scale;
    const Qt::PenCapStyle coreCap =
        style == SketchLineVisualStyle::architectural ? Qt::SquareCap : Qt::RoundCap;
    LinePasses passes;
    passes.halo = StrokeStyle{ withAlpha(Qt::black, m.haloOpacity * o),
        m.haloExtra * scale * std::min(strokeWidth / 3, 1.0) + coreWidth, Qt::RoundCap,
        Qt::RoundJoin };
    passes.core = StrokeStyle{ timesAlpha(color, o), coreWidth, coreCap, Qt::RoundJoin };
    if (m.highlightOpacity > 0 && !options.selected) {
        passes.highlight = StrokeStyle{ withAlpha(Qt::white, o * m.highlightOpacity),
            0.28 * coreWidth, coreCap, Qt::RoundJoin };
    }
    return passes;
}

void drawDashedLine(
    SketchCanvas &canvas, QPointF from, QPointF to, const StrokeStyle &stroke, double scale)
{
    const double total = length(to - from);
    // Written as a negation so that a NaN length is rejected as well as zero.
    if (!(total > 0)) {
        return;
    }
    const QPointF u = (to - from) / total;
    const double period = kDashPeriod * scale;
    const double count = std::ceil(total / period);
    // Rounding the count up keeps a last, partial dash, which is clipped at the end of the line.
    // At scale 1 a length of 50 gives three dashes: 0 to 13, 21 to 34 and 42 to 50.
    for (int k = 0; k < count; ++k) {
        const double t = k * period;
        canvas.strokeLine(
            QLineF(from + u * t, from + u * std::min(t + kDashLength * scale, total)), stroke);
    }
}

void drawStyledPath(SketchCanvas &canvas, const QPainterPath &path, const StrokeStyle &stroke,
    SketchLinePattern pattern, double scale)
{
    if (pattern == SketchLinePattern::solid) {
        canvas.strokePath(path, stroke);
        return;
    }
    for (const PathContour &contour : pathContours(path)) {
        for (const auto &[from, to] : contourDashes(contour, kPathDashPeriod * scale)) {
            const QPolygonF dash = extractContourPart(contour, from, to);
            // A part with fewer than two points has no segment to stroke.
            if (dash.size() >= 2) {
                QPainterPath dashPath;
                dashPath.addPolygon(dash);
                canvas.strokePath(dashPath, stroke);
            }
        }
    }
}

// Samples a sine every 2 × s along the line, about 12 points per wave when d is 1. The factor d
// stretches wavelength and height but not the step, so a smaller d gets fewer points per wave. The
// scale must be positive, or t would never advance.
QPainterPath wavePath(
    QPointF start, QPointF end, double total, QPointF u, QPointF n, double s, double d)
{
    QPainterPath path(start);
    const double step = 2 * s;
    const double wavelength = 24 * s * d;
    for (double t = std::min(step, total); t < total; t += step) {
        // The height grows over the first 6 × s and shrinks over the last, so the wave meets both
        // ends without a jump. With s and d at 1 and a total of 60, t = 2 gives 2.4 × 1/3 × 0.5 =
        // 0.4, and t = 6 reaches the full 2.4.
        const double ramp = std::min(std::min(t, total - t) / (6 * s), 1.0);
        const double amplitude =
            2.4 * s * d * ramp * std::sin(2 * std::numbers::pi * t / wavelength);
        path.lineTo(start + u * t + n * amplitude);
    }
    // The exact end is added separately because the samples stop short of it; a line no longer
    // than one step becomes a plain straight segment.
    path.lineTo(end);
    return path;
}

void addTick(QPainterPath &path, QPointF center, QPointF halfVector)
{
    path.moveTo(center - halfVector);
    path.lineTo(center + halfVector);
}

// Ticks across the line every 26 × s × d, the first half a period from the start, none
// closer than 7 × s to the end.
QPainterPath hatchPath(SketchManualLineDecoration decoration, QPointF start, double total,
    QPointF u, QPointF n, double s, double d)
{
    QPainterPath path;
    const double period = 26 * s * d;
    // Half of a tick, leaning towards the end of the line; the flipped one leans back by the same
    // amount, so the two form a cross.
    const QPointF tick = (n + u * 0.65) * 4.5 * s * d;
    const QPointF flippedTick = (n - u * 0.65) * 4.5 * s * d;
    // With s and d at 1, a total of 100 puts ticks at 13, 39, 65 and 91. A total of 20 gets none,
    // since 13 is not below 20 - 7, and the path stays empty.
    for (double t = period / 2; t < total - 7 * s; t += period) {
        const QPointF q = start + u * t;
        addTick(path, q, tick);
        if (decoration == SketchManualLineDecoration::doubleHatch) {
            addTick(path, q + u * 4 * s * d, tick);
        } else if (decoration == SketchManualLineDecoration::crossHatch) {
            addTick(path, q, flippedTick);
        }
    }
    return path;
}

} // namespace

void drawStyledMeasurementLine(SketchCanvas &canvas, QPointF start, QPointF end,
    const QColor &color, double strokeWidth, SketchLinePattern pattern,
    SketchLineVisualStyle visualStyle, double scale, const StyledLineOptions &options)
{
    const double total = length(end - start);
    // Protects the division by the length below; such a short line has no usable direction.
    if (total < 0.01) {
        return;
    }
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(visualStyle);
    const LinePasses passes = linePasses(m, visualStyle, color, strokeWidth, scale, options);
    const QPointF u = (end - start) / total;
    const QPointF n = normalOf(u);
    const double s = scale;
    const double d = options.manualDecorationScale;
    const SketchManualLineDecoration decoration = options.manualDecoration;

    // The wave takes the place of the straight line, so this branch returns before that line is
    // drawn.
    if (decoration == SketchManualLineDecoration::wave) {
        const QPainterPath wave = wavePath(start, end, total, u, n, s, d);
        drawStyledPath(canvas, wave, passes.halo, pattern, s);
        drawStyledPath(canvas, wave, passes.core, pattern, s);
        if (passes.highlight) {
            drawStyledPath(canvas, wave, *passes.highlight, pattern, s);
        }
        return;
    }

    if (pattern == SketchLinePattern::dashed) {
        // Each pass covers the whole line before the next begins; drawing dash by dash would let
        // one dash's halo cover the core of its neighbour.
        drawDashedLine(canvas, start, end, passes.halo, s);
        drawDashedLine(canvas, start, end, passes.core, s);
        if (passes.highlight) {
            drawDashedLine(canvas, start, end, *passes.highlight, s);
        }
    } else {
        // The array needs three entries, so a missing highlight is filled with a default stroke
        // that the span of two leaves out.
        const StrokeStyle strokes[] = { passes.halo, passes.core,
            passes.highlight.value_or(StrokeStyle{}) };
        canvas.strokeLinePasses(QLineF(start, end), std::span(strokes, passes.highlight ? 3 : 2));
    }

    if (decoration == SketchManualLineDecoration::hatch
        || decoration == SketchManualLineDecoration::doubleHatch
        || decoration == SketchManualLineDecoration::crossHatch) {
        // Ticks are stroked solid even on a dashed line, and get no highlight. They come after the
        // line, so their halo crosses its core.
        const QPainterPath ticks = hatchPath(decoration, start, total, u, n, s, d);
        if (!ticks.isEmpty()) {
            canvas.strokePath(ticks, passes.halo);
            canvas.strokePath(ticks, passes.core);
        }
    }
}

void drawStyledMeasurementEndpoint(SketchCanvas &canvas, const QColor &color,
    SketchLineVisualStyle visualStyle, QPointF endPoint, QPointF towards, double scale,
    double opacity)
{
    // The point `towards` supplies only a direction; the size of the mark does not depend on the
    // distance. Points less than 1 apart draw no mark.
    const double total = length(towards - endPoint);
    if (total < 1) {
        return;
    }
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(visualStyle);
    const QPointF u = (towards - endPoint) / total;
    const QPointF n = normalOf(u);
    const QPointF t = endPoint;
    const double s = scale;
    const double o = opacity;
    const QColor markColor = timesAlpha(color, o);
    const double k = 0.72 * o;

    switch (m.endpointShape) {
    case MeasurementEndpointShape::precisionArrow: {
        // The tip sits on the endpoint and the body lies back along the line, so the arrow does
        // not reach past the measured point. Length 15 and half width 7 at scale 2 give a base 30
        // from the tip and 28 wide.
        const QPointF base = t + u * m.endpointLength * s;
        const QPointF half = n * m.endpointHalfWidth * s;
        QPainterPath arrow(t);
        arrow.lineTo(base + half);
        arrow.lineTo(base - half);
        arrow.closeSubpath();
        canvas.fillPath(arrow, markColor);
        break;
    }
    case MeasurementEndpointShape::architecturalTick: {
        // u + n is √2 long, so the division restores a unit vector at 45° to the line;
        // endpointLength is the tick's full length, half on each side.
        const QPointF g = (u + n) / std::numbers::sqrt2 * m.endpointLength * s / 2;
        const QLineF tick(t - g, t + g);
        const StrokeStyle strokes[] = { { withAlpha(Qt::black, k), 4.1 * s, Qt::SquareCap },
            { markColor, 1.8 * s, Qt::SquareCap } };
        canvas.strokeLinePasses(tick, strokes);
        break;
    }
    case MeasurementEndpointShape::fieldChevron: {
        const QPointF base = t + u * m.endpointLength * s;
        const QPointF w = n * m.endpointHalfWidth * s;
        // The path runs from one arm through the tip to the other and stays open, so no base line
        // is drawn.
        QPainterPath chevron(base + w);
        chevron.lineTo(t);
        chevron.lineTo(base - w);
        canvas.strokePath(chevron, StrokeStyle{ withAlpha(Qt::black, 0.9 * o), 6 * s });
        canvas.strokePath(chevron, StrokeStyle{ markColor, 2.8 * s });
        break;
    }
    case MeasurementEndpointShape::minimalDot:
        // Both radii are fixed here; the style's endpoint length and half width are not used.
        canvas.fillCircle(t, 4.4 * s, withAlpha(Qt::black, k));
        canvas.fillCircle(t, 2.35 * s, markColor);
        break;
    case MeasurementEndpointShape::surveyBar: {
        const QPointF h = n * m.endpointLength * s / 2;
        const QLineF bar(t - h, t + h);
        const StrokeStyle strokes[] = { { withAlpha(Qt::black, 0.82 * o), 5 * s },
            { markColor, 2.2 * s } };
        canvas.strokeLinePasses(bar, strokes);
        canvas.fillCircle(t, 2.4 * s, withAlpha(Qt::white, k));
        break;
    }
    }
}

namespace {

QPainterPath diamondPath(QPointF c, double r)
{
    QPainterPath path(QPointF(c.x(), c.y() - r));
    path.lineTo(c.x() + r, c.y());
    path.lineTo(c.x(), c.y() + r);
    path.lineTo(c.x() - r, c.y());
    path.closeSubpath();
    return path;
}

// Corners on the circle of radius r, the first straight above the centre.
QPainterPath hexagonPath(QPointF c, double r)
{
    QPainterPath path;
    for (int k = 0; k < 6; ++k) {
        // Where y grows downwards, rising angles run clockwise: k = 0 is the top corner and k = 1,
        // at -30°, the upper right.
        const double angle = (k * 60.0 - 90.0) * std::numbers::pi / 180;
        const QPointF corner(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (k == 0) {
            path.moveTo(corner);
        } else {
            path.lineTo(corner);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath squarePath(QPointF c, double side)
{
    QPainterPath path;
    path.addRect(QRectF(c.x() - side / 2, c.y() - side / 2, side, side));
    return path;
}

} // namespace

void drawStyledPolylineNode(SketchCanvas &canvas, QPointF center, const QColor &color,
    bool selected, SketchLineVisualStyle visualStyle, double opacity, double scale)
{
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(visualStyle);
    const double s = scale;
    const QColor nodeColor = timesAlpha(color, opacity);
    // Selection enlarges the node before the style's factor applies: a factor of 0.9 gives 9 × s
    // when selected and 6.3 × s otherwise.
    const double r = (selected ? 10 : 7) * m.nodeSizeFactor * s;
    const StrokeStyle halo{ withAlpha(Qt::black, 0.88 * opacity), (selected ? 5 : 4) * s };
    // A selected node's body is an outline, so the photo under it stays visible.
    const auto drawBody = [&](const QPainterPath &path) {
        if (selected) {
            canvas.strokePath(path, StrokeStyle{ nodeColor, 2.5 * s });
        } else {
            canvas.fillPath(path, nodeColor);
        }
    };

    switch (m.nodeShape) {
    case PolylineNodeShape::diamond:
        // The halo follows a larger outline around the body and is drawn first, so the body covers
        // any part of it that reaches inwards.
        canvas.strokePath(diamondPath(center, 2.5 * s + r), halo);
        drawBody(diamondPath(center, r));
        break;
    case PolylineNodeShape::square:
        // squarePath takes a full side, hence 2 × r; the extra 4 × s moves the halo's outline out
        // by 2 × s on each side.
        canvas.strokePath(squarePath(center, 4 * s + 2 * r), halo);
        drawBody(squarePath(center, 2 * r));
        break;
    case PolylineNodeShape::circle:
        canvas.strokeCircle(center, 2.5 * s + r, halo);
        if (selected) {
            canvas.strokeCircle(center, r, StrokeStyle{ nodeColor, 2.5 * s });
        } else {
            canvas.fillCircle(center, r, nodeColor);
        }
        break;
    case PolylineNodeShape::ring:
        canvas.strokeCircle(center, 2 * s + r, halo);
        // The ring is an outline in both states, so selection shows only in its larger radius and
        // thicker strokes; the centre dot keeps its size.
        canvas.strokeCircle(center, r, StrokeStyle{ nodeColor, (selected ? 2.8 : 2) * s });
        canvas.fillCircle(center, 1.7 * s, nodeColor);
        break;
    case PolylineNodeShape::hexagon:
        canvas.strokePath(hexagonPath(center, 2.5 * s + r), halo);
        drawBody(hexagonPath(center, r));
        break;
    }
}

void drawStyledKorvaneExtensionLines(SketchCanvas &canvas, QPointF startAnchor, QPointF endAnchor,
    const QColor &color, QPointF lineStart, QPointF lineEnd, double scale,
    const KorvaneExtensionLineOptions &options)
{
    const double total = length(lineEnd - lineStart);
    if (total < 1) {
        return;
    }
    const double s = scale;
    const QPointF n = normalOf((lineEnd - lineStart) / total);
    // Left unscaled, because linePasses multiplies the stroke width by the scale; the floor keeps
    // it above zero.
    const double supportWidth = std::max(options.strokeWidth * options.widthScale, 0.01);
    const StyledLineOptions supportOptions{ SketchManualLineDecoration::none, 1, options.opacity,
        options.selected };

    const auto drawSupport = [&](QPointF anchor, QPointF lineEndPoint) {
        const double distance = length(lineEndPoint - anchor);
        QPointF from;
        QPointF to;
        if (distance >= 1) {
            const QPointF t = (lineEndPoint - anchor) / distance;
            // The gap shrinks when the anchor is close, leaving a piece of length s before the
            // line's end. At scale 1 with gap 4 and overshoot 6, a distance of 50 is drawn from 4
            // to 56, and a distance of 3 starts at 2.
            from = anchor + t * std::min(options.gap * s, std::max(distance - s, 0.0));
            to = lineEndPoint + t * options.overshoot * s;
        } else {
            // An anchor practically on the line's end gives no direction, so a bar across the
            // measurement line is centred there instead. An overshoot of 6 at scale 1 makes it 2 ×
            // (3 + 11) = 28 long.
            const QPointF half = n * (options.overshoot / 2 + 11) * s;
            from = lineEndPoint - half;
            to = lineEndPoint + half;
        }
        drawStyledMeasurementLine(canvas, from, to, color, supportWidth, options.pattern,
            options.visualStyle, s, supportOptions);
    };
    drawSupport(startAnchor, lineStart);
    drawSupport(endAnchor, lineEnd);
}

} // namespace korvane
