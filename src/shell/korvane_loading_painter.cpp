/*
 * Draws a single frame of the loading mark or bar from the fields of the value. paint() checks the
 * area, guards the painter's state and picks paintMark or paintBar. Both take their length from
 * fillFraction, the opacity of their moving parts from fade and their pens from loadingPens, so
 * the two looks share one timing. In both, the faint track goes down first and the fill is painted
 * over it.
 */
#include "shell/korvane_loading_painter.h"

#include "look/colors.h"
#include "look/cubic_curve.h"
#include "look/path_measure.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace korvane {

namespace {

// The indeterminate cycle: the outline fills over its first 72 %, stays full until 82 % and
// fades over the rest.
constexpr qreal s_fillEnd = 0.72;
constexpr qreal s_fadeStart = 0.82;
constexpr CubicCurve s_fadeCurve{ 0.42, 0.0, 0.58, 1.0 };

constexpr qreal s_trackOpacity = 0.14;
constexpr qreal s_measureOpacity = 0.35;
constexpr qreal s_measureProgressOpacity = 0.75;
constexpr qreal s_cornerOpacity = 0.36;

// Mark geometry in units of the centred square's side.
constexpr qreal s_stemX = 0.22;
constexpr qreal s_bowX = 0.53;
constexpr qreal s_top = 0.18;
constexpr qreal s_bottom = 0.76;
// The bow does not reach its control points: its outermost x is (0.53 + 3 * 0.91 + 3 * 0.91 +
// 0.53) / 8 = 0.815, close to where the measurement line ends.
constexpr qreal s_bowControlX = 0.91;
constexpr qreal s_measureY = 0.91;
constexpr qreal s_measureEndX = 0.81;
constexpr qreal s_tickTop = 0.86;
constexpr qreal s_tickBottom = 0.96;

// Stroke widths: the mark's grows with its size between readable and light limits; the bar's
// never exceeds a thin strip.
constexpr qreal s_markStrokeRatio = 0.043;
// The ratio decides only for sides between about 33 and 74 pixels; smaller marks get 1.4, larger
// ones 3.2.
constexpr qreal s_markStrokeMin = 1.4;
constexpr qreal s_markStrokeMax = 3.2;
constexpr qreal s_measureStrokeRatio = 0.45;
constexpr qreal s_measureStrokeMin = 0.8;
constexpr qreal s_endDotRatio = 0.8;
constexpr qreal s_cornerDotRatio = 0.56;
constexpr qreal s_barStrokeMax = 3;

QColor brandColor()
{
    return rgb(0x5D5FEF);
}

// The outline from the foot of the stem, up, across and round the bow back to the foot.
QPainterPath markOutline()
{
    // The fill is measured from the path's first point, so starting at the foot makes it climb the
    // stem first. The closing edge counts towards the length too.
    QPainterPath path(QPointF(s_stemX, s_bottom));
    path.lineTo(s_stemX, s_top);
    path.lineTo(s_bowX, s_top);
    path.cubicTo(s_bowControlX, s_top, s_bowControlX, s_bottom, s_bowX, s_bottom);
    path.closeSubpath();
    return path;
}

void strokeLine(QPainter &painter, const QPen &pen, const QPointF &from, const QPointF &to)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(from, to);
}

void fillDot(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// The paints of one frame: the faint track under everything and the fill that moves.
struct LoadingPens
{
    QPen track;
    QPen fill;
};

LoadingPens loadingPens(
    const std::optional<QColor> &color, qreal fade, qreal width, const QSizeF &area)
{
    const QColor base = color.value_or(brandColor());
    // The track keeps the default sharp corners; only the moving fill rounds its joins.
    QPen track(
        withOpacity(base, s_trackOpacity), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    QPen fill(withOpacity(base, fade), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!color) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(area.width(), 0));
        // The gradient replaces the pen's plain colour, so each stop has to carry the fade again.
        // It spans the whole area rather than the filled part, which keeps the colour at a given x
        // still while the fill grows.
        gradient.setStops({ { 0, withOpacity(rgb(0xD6AA63), fade) },
            { 0.5, withOpacity(rgb(0xC87355), fade) }, { 1, withOpacity(brandColor(), fade) } });
        fill.setBrush(gradient);
    }
    return { track, fill };
}

} // namespace

qreal KorvaneLoadingPainter::fillFraction() const
{
    // Known progress wins over reduced motion and is passed on unclamped; the caller keeps it
    // within 0 to 1.
    if (progress) {
        return *progress;
    }
    if (reduceMotion) {
        return 1;
    }
    // Phase 0.36 is halfway through the fill and gives the curve 0.5. Past 0.72 the argument
    // exceeds 1 (phase 0.9 gives 1.25), and the clamp keeps the result in range.
    return std::clamp(curves::easeInOutCubic.transform(phase / s_fillEnd), 0.0, 1.0);
}

qreal KorvaneLoadingPainter::fade() const
{
    if (progress || reduceMotion || phase < s_fadeStart) {
        return 1;
    }
    // Rescales the rest of the cycle to 0 to 1: phase 0.91 gives 0.09 / 0.18 = 0.5, where the
    // symmetric curve is also at 0.5, so the opacity is half.
    const qreal t = (phase - s_fadeStart) / (1 - s_fadeStart);
    return std::clamp(1 - s_fadeCurve.transform(t), 0.0, 1.0);
}

qreal KorvaneLoadingPainter::markStrokeWidth(qreal side)
{
    return std::clamp(s_markStrokeRatio * side, s_markStrokeMin, s_markStrokeMax);
}

qreal KorvaneLoadingPainter::barStrokeWidth(qreal height)
{
    return std::min(height, s_barStrokeMax);
}

void KorvaneLoadingPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The negated comparisons turn away NaN sides as well as zero and negative ones.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    // Saving and restoring keeps the render hint, pens and brushes set below from reaching the
    // caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (bar) {
        paintBar(painter, size);
    } else {
        paintMark(painter, size);
    }
    painter.restore();
}

void KorvaneLoadingPainter::paintMark(QPainter &painter, const QSizeF &size) const
{
    const qreal side = std::min(size.width(), size.height());
    const QPointF origin((size.width() - side) / 2, (size.height() - side) / 2);
    auto at = [&](qreal x, qreal y) { return origin + QPointF(x, y) * side; };
    const QColor base = color.value_or(brandColor());
    const qreal p = fillFraction();
    const qreal f = fade();
    const qreal w = markStrokeWidth(side);
    const LoadingPens pens = loadingPens(color, f, w, size);

    // Points are scaled first and then moved. Mapping the path instead of the painter leaves the
    // pen widths in pixels, not multiplied by the side.
    const QPainterPath outline =
        QTransform::fromTranslate(origin.x(), origin.y()).scale(side, side).map(markOutline());
    painter.strokePath(outline, pens.track);
    // With nothing filled the end dot must not appear at the foot either, so the whole block is
    // skipped.
    if (p > 0) {
        const PathMeasure measure(outline);
        const qreal length = measure.totalLength() * p;
        painter.strokePath(measure.extract(0, length), pens.fill);
        // The dot marks the head of the fill. Its radius of 0.8 w is more than half the stroke
        // width, so it stands out from the line.
        fillDot(painter, measure.pointAt(0, length), s_endDotRatio * w, withOpacity(base, f));
    }

    // Flat caps end the line and its ticks exactly at their coordinates. A mark stroke of 1.4
    // would give 0.63 here and is raised to 0.8.
    QPen measurePen(withOpacity(base, s_measureOpacity),
        std::max(s_measureStrokeRatio * w, s_measureStrokeMin), Qt::SolidLine, Qt::FlatCap);
    strokeLine(painter, measurePen, at(s_stemX, s_measureY), at(s_measureEndX, s_measureY));
    strokeLine(painter, measurePen, at(s_stemX, s_tickTop), at(s_stemX, s_tickBottom));
    strokeLine(painter, measurePen, at(s_measureEndX, s_tickTop), at(s_measureEndX, s_tickBottom));
    if (p > 0) {
        measurePen.setColor(withOpacity(base, s_measureProgressOpacity * f));
        // The progress runs over the faint line just drawn, with the same pen recoloured: at p =
        // 0.5 it ends at x = 0.22 + 0.59 * 0.5 = 0.515.
        strokeLine(painter, measurePen, at(s_stemX, s_measureY),
            at(s_stemX + (s_measureEndX - s_stemX) * p, s_measureY));
    }

    const QColor cornerColor = withOpacity(base, s_cornerOpacity);
    // The corner dots come last so that the fill passes beneath them, and they keep their opacity
    // while the moving parts fade.
    for (const QPointF corner :
        { at(s_stemX, s_top), at(s_bowX, s_top), at(s_bowX, s_bottom), at(s_stemX, s_bottom) }) {
        fillDot(painter, corner, s_cornerDotRatio * w, cornerColor);
    }
}

void KorvaneLoadingPainter::paintBar(QPainter &painter, const QSizeF &size) const
{
    const qreal e = barStrokeWidth(size.height());
    const qreal y = size.height() / 2;
    const qreal p = fillFraction();
    const LoadingPens pens = loadingPens(color, fade(), e, size);
    // Round caps add half a stroke at each end, so the line is inset by that much. For width 100
    // and stroke 3 the track runs from 1.5 to 98.5, and a half fill ends at 50.
    strokeLine(painter, pens.track, QPointF(e / 2, y), QPointF(size.width() - e / 2, y));
    if (p > 0) {
        strokeLine(
            painter, pens.fill, QPointF(e / 2, y), QPointF(e / 2 + (size.width() - e) * p, y));
    }
}

} // namespace korvane
