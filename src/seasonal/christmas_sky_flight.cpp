#include "seasonal/christmas_sky_painter.h"
#include "seasonal/christmas_sky_painter_p.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/sleigh_figures.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace korvane {

namespace {

void paintElf(QPainter &painter, bool working, double b)
{
    const double s = 1.8 * std::sin(9 * b);
    const QPointF hand = working
        ? QPointF(7.5 + 1.5 * std::sin(10 * b), -8 - 1.5 * std::sin(10 * b))
        : QPointF(6, -2 - s);
    const QPointF leftFoot = working ? QPointF(-3, 11) : QPointF(-3, 11 + s);
    const QPointF rightFoot = working ? QPointF(4, 11) : QPointF(4, 11 - s);

    strokeLine(painter, QPointF(-2, 6), leftFoot, seasonalColor(winterRed), 2.6);
    strokeLine(painter, QPointF(2, 6), rightFoot, seasonalColor(winterRed), 2.6);
    fillOval(
        painter, QRectF(leftFoot.x() - 2.6, leftFoot.y() - 1, 4.4, 2.8), seasonalColor(winterRed));
    fillOval(painter, QRectF(rightFoot.x() - 1.8, rightFoot.y() - 1, 4.4, 2.8),
        seasonalColor(winterRed));
    strokeLine(painter, QPointF(-3, -3), QPointF(-6, 2), seasonalColor(winterFirGreen), 2.6);

    QPainterPath tunic;
    tunic.moveTo(-3.5, -4.5);
    tunic.lineTo(3.5, -4.5);
    tunic.lineTo(5.5, 7);
    tunic.lineTo(-5.5, 7);
    tunic.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterFirGreen));
    painter.drawPath(tunic);
    painter.fillRect(QRectF(-4.6, 1.2, 9.2, 1.6), seasonalColor(winterGold));

    fillDisc(painter, QPointF(0.5, -8.5), 4, seasonalColor(winterCream));
    fillDisc(painter, QPointF(2.2, -8.5), 0.55, seasonalColor(winterEyeBlack));
    fillDisc(painter, QPointF(4, -7), 1.2, seasonalColor(winterCream));
    QPainterPath hat;
    hat.moveTo(-3.6, -10.5);
    hat.quadTo(-1, -17, 2, -19);
    hat.quadTo(3, -15, 4.6, -10.5);
    hat.closeSubpath();
    painter.setBrush(seasonalColor(winterFirGreen));
    painter.drawPath(hat);
    painter.setBrush(seasonalColor(winterSnowWhite));
    painter.drawRoundedRect(QRectF(-4.2, -11.6, 9.4, 2.2), 1.1, 1.1);
    fillDisc(painter, QPointF(2, -19), 1.8, seasonalColor(winterSnowWhite));

    strokeLine(painter, QPointF(3, -3), hand, seasonalColor(winterFirGreen), 2.6);
    fillDisc(painter, hand, 1.5, seasonalColor(winterCream));
    if (working) {
        strokeLine(painter, hand, hand + QPointF(3, -6), seasonalColor(winterGold), 1.4);
    }
}

} // namespace

void paintChristmasElfStory(QPainter &painter, double width, double b)
{
    if (b < 0.6 || b > 8.6) {
        return;
    }
    const int n = christmasSkyBulbCount(width);
    if (n <= 0) {
        return;
    }
    const double xb = 34.0 * christmasSkyElfBulb(width) + 17;
    const double yb = christmasSkyWireY(xb) + 5.5;
    const double f = std::clamp((b - 0.6) / 0.4, 0.0, 1.0) * std::clamp((8.6 - b) / 0.6, 0.0, 1.0);

    painter.save();
    const QColor ladder = seasonalColor(winterAmber, 0.72 * f);
    const QPointF leftFoot(xb - 34, 68);
    const QPointF leftTop(xb - 13, yb + 7);
    QPainterPath rails;
    rails.moveTo(leftFoot);
    rails.lineTo(leftTop);
    rails.moveTo(leftFoot + QPointF(9, 0));
    rails.lineTo(leftTop + QPointF(9, 0));
    for (int m = 0; m < 7; ++m) {
        const QPointF p = leftFoot + (leftTop - leftFoot) * ((m + 0.5) / 7);
        rails.moveTo(p);
        rails.lineTo(p + QPointF(9, 0));
    }
    strokePath(painter, rails, ladder, 1.6);

    double lambda = 1;
    if (b < 3.1) {
        lambda = seasonalEaseInOut((b - 0.6) / 2.5);
    } else if (b > 5.9) {
        lambda = 1 - seasonalEaseInOut((b - 5.9) / 2.5);
    }
    const QPointF from(xb - 29, 64);
    const QPointF to(xb - 10, yb + 15);
    painter.translate(from + (to - from) * lambda);
    painter.setOpacity(painter.opacity() * f);
    paintElf(painter, b >= 3.1 && b < 5.4, b);
    painter.restore();

    if (b >= 5.4 && b <= 6.1) {
        const QColor ray = seasonalColor(winterGold, (1 - (b - 5.4) / 0.7) * 0.8);
        for (int k = 0; k < 5; ++k) {
            const double angle = k * 2 * std::numbers::pi / 5;
            const QPointF d(std::cos(angle), std::sin(angle));
            strokeLine(painter, QPointF(xb, yb) + 7 * d, QPointF(xb, yb) + 10 * d, ray, 1.2);
        }
    }
}

namespace {

SantaSleighStyle flightSantaStyle()
{
    SantaSleighStyle santa;
    santa.hand = QPointF(62, -17);
    santa.cheekRadius = 3.4;
    santa.trimWidth = 2;
    santa.runnerWidth = 3;
    return santa;
}

ReindeerStyle flightDeerStyle(bool lead)
{
    ReindeerStyle deer;
    deer.lead = lead;
    deer.leadNoseRadius = 2.5;
    deer.noseRadius = 1.6;
    deer.antlerRgb = 0xE1D7CB;
    deer.antlerWidth = 1.8;
    deer.farLegsRgb = 0x66656A;
    deer.legWidth = 2.6;
    return deer;
}

// Where the i-th reindeer stands in the group, in design units, at the gait value `gait`.
QPointF deerPlace(int i, double gait)
{
    return { 111.0 + 66 * i, -13.0 - 5 * i + 2 * gait };
}

// The trail and the reins go through the painter on every path: their strokes are thinner
// than a device pixel on most screens, which the raster engine draws with a thin-line stroker
// of its own.
void paintTrail(QPainter &painter, double t)
{
    for (int j = 0; j <= 10; ++j) {
        const QPointF centre(-9 - 9 * j, 3 + std::sin(1.6 * t - 0.7 * j) * (3 + 0.7 * j));
        const double arm = j % 3 == 0 ? 2 : 1;
        const QColor colour = seasonalColor(winterGold, (1 - j / 11.0) * 0.65);
        strokeLine(painter, centre - QPointF(arm, 0), centre + QPointF(arm, 0), colour, 1);
        strokeLine(painter, centre - QPointF(0, arm), centre + QPointF(0, arm), colour, 1);
    }
}

void paintReins(QPainter &painter)
{
    QPainterPath reins(QPointF(62, -17));
    reins.quadTo(QPointF(135, 18), QPointF(278, -34));
    strokePath(painter, reins, seasonalColor(winterGold, 0.75), 1.1);
}

// Appends the cubic from `p[0]` through `p[1]` and `p[2]` to `p[3]`, flattened as the raster
// engine flattens the curves of what it fills: halved until its control points lie within
// `threshold` (in the curve's units, a quarter of a device pixel) of its chord, at most nine
// times. Flattened otherwise, a small round outline covers a few more or fewer levels of its
// edge pixels than the engine's.
void appendFlattenedCubic(QPolygonF &polygon, std::array<QPointF, 4> p, double threshold)
{
    std::array<std::array<QPointF, 4>, 10> stack;
    std::array<int, 10> levels{};
    stack[0] = p;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        std::array<QPointF, 4> &b = stack[size_t(top)];
        const double y4y1 = b[3].y() - b[0].y();
        const double x4x1 = b[3].x() - b[0].x();
        double l = std::abs(x4x1) + std::abs(y4y1);
        double d = 0;
        if (l > 1) {
            d = std::abs(x4x1 * (b[0].y() - b[1].y()) - y4y1 * (b[0].x() - b[1].x()))
                + std::abs(x4x1 * (b[0].y() - b[2].y()) - y4y1 * (b[0].x() - b[2].x()));
        } else {
            d = std::abs(b[0].x() - b[1].x()) + std::abs(b[0].y() - b[1].y())
                + std::abs(b[0].x() - b[2].x()) + std::abs(b[0].y() - b[2].y());
            l = 1;
        }
        if (d < threshold * l || levels[size_t(top)] == 0) {
            polygon << b[3];
            --top;
            continue;
        }
        // The first half goes on top of the stack, the second below it.
        const QPointF ab = (b[0] + b[1]) / 2;
        const QPointF bc = (b[1] + b[2]) / 2;
        const QPointF cd = (b[2] + b[3]) / 2;
        const QPointF abc = (ab + bc) / 2;
        const QPointF bcd = (bc + cd) / 2;
        const QPointF middle = (abc + bcd) / 2;
        const std::array<QPointF, 4> first{ b[0], ab, abc, middle };
        const std::array<QPointF, 4> second{ middle, bcd, cd, b[3] };
        const int level = --levels[size_t(top)];
        stack[size_t(top)] = second;
        stack[size_t(top) + 1] = first;
        levels[size_t(top) + 1] = level;
        ++top;
    }
}

// `path` (in design units) as polygons of device pixels on a device of `scale` pixels a unit,
// its curves flattened as the raster engine flattens them.
std::vector<QPolygonF> flattenedAsFilled(const QPainterPath &path, double scale)
{
    std::vector<QPolygonF> outline;
    const double threshold = 0.25 / scale;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || outline.empty()) {
            outline.emplace_back();
            outline.back() << QPointF(e);
        } else if (e.isLineTo()) {
            outline.back() << QPointF(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            appendFlattenedCubic(outline.back(),
                { outline.back().last(), QPointF(e), QPointF(path.elementAt(i + 1)),
                    QPointF(path.elementAt(i + 2)) },
                threshold);
            i += 2;
        }
    }
    for (QPolygonF &polygon : outline) {
        for (QPointF &point : polygon) {
            point *= scale;
        }
    }
    std::erase_if(outline, [](const QPolygonF &polygon) { return polygon.size() < 3; });
    return outline;
}

// A figure's parts, flattened once for a scale of the device: each filled straight into the
// window by its covered area, but for strokes thinner than a device pixel, which the raster
// engine draws with its own thin-line stroker and are drawn through the painter.
struct FlatPart
{
    std::vector<QPolygonF> outline;
    QRectF bounds; // the outline's
    QColor colour;
    std::optional<FigurePart> direct;
};
using FlatFigure = std::vector<FlatPart>;

bool isThinStroke(const FigurePart &part, double scale)
{
    return (part.kind == FigurePart::Kind::stroke || part.kind == FigurePart::Kind::line)
        && part.width * scale <= 1;
}

FlatFigure flattened(const std::vector<FigurePart> &parts, double scale)
{
    FlatFigure figure;
    for (const FigurePart &part : parts) {
        if (isThinStroke(part, scale)) {
            figure.push_back({ {}, {}, part.colour, part });
        } else {
            std::vector<QPolygonF> outline = flattenedAsFilled(figurePartOutline(part), scale);
            const QRectF bounds = SeasonalDiscs::outlineBounds(outline);
            figure.push_back({ std::move(outline), bounds, part.colour, std::nullopt });
        }
    }
    return figure;
}

// The rigid figures of the group (the sleigh with Santa, a reindeer without its legs, the
// lead reindeer), the same shape on every frame up to where they stand.
struct FlightFigures
{
    double scale;
    FlatFigure sleigh;
    FlatFigure deer;
    FlatFigure leadDeer;
};

const FlightFigures &flightFigures(double scale)
{
    // Per thread, as painters may run on any thread; a window shows one or two scales.
    thread_local std::vector<std::unique_ptr<FlightFigures>> kept;
    for (const auto &figures : kept) {
        if (figures->scale == scale) {
            return *figures;
        }
    }
    if (kept.size() >= 4) {
        kept.erase(kept.begin());
    }
    kept.push_back(std::make_unique<FlightFigures>(
        FlightFigures{ scale, flattened(santaAndSleighParts(flightSantaStyle()), scale),
            flattened(reindeerBodyParts(flightDeerStyle(false)), scale),
            flattened(reindeerBodyParts(flightDeerStyle(true)), scale) }));
    return *kept.back();
}

void putFigure(
    QPainter &painter, SeasonalDiscs &discs, const FlatFigure &figure, QPointF origin, double c)
{
    for (const FlatPart &part : figure) {
        if (part.direct) {
            painter.save();
            painter.translate(origin);
            painter.scale(c, c);
            paintFigureParts(painter, { *part.direct });
            painter.restore();
        } else {
            discs.fillOutline(part.outline, part.bounds, origin, part.colour);
        }
    }
}

// A reindeer's two pairs of legs, each pair's outlines filled in the pair's colour.
void putLegs(QPainter &painter, SeasonalDiscs &discs, double gait, const ReindeerStyle &style,
    QPointF origin, double c)
{
    const double scale = c * discs.deviceScale();
    const bool thin = style.legWidth * scale <= 1;
    for (const ReindeerLegs &pair : reindeerLegs(gait, style)) {
        const QPainterPath legs = reindeerLegsPath(pair);
        if (!thin) {
            // The outline the raster engine's stroker makes, flattened as the engine would.
            QPainterPathStroker stroker(
                QPen(Qt::black, style.legWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            discs.fillOutline(
                flattenedAsFilled(stroker.createStroke(legs), scale), origin, pair.colour);
            continue;
        }
        // Thinner than a device pixel: the raster engine's thin-line stroker.
        painter.save();
        painter.translate(origin);
        painter.scale(c, c);
        strokePath(painter, legs, pair.colour, style.legWidth);
        painter.restore();
    }
}

} // namespace

void paintChristmasSkyFlight(QPainter &painter, QSizeF size, double p, double t)
{
    const double w = size.width();
    const double c = christmasSkyFlightScale(w);
    const double y = std::min(0.42 * size.height(), 85.0) + 10 * std::sin(2 * std::numbers::pi * p);
    const double x = -306 * c + (w + 306 * c + 20) * p;
    // The sleigh and the reindeer's bodies are the same shapes on every frame: their outlines
    // are flattened once and filled straight into the window, instead of outlining their
    // strokes (the antlers, the collars, the legs) again on every frame.
    SeasonalDiscs discs(painter);
    if (discs.fillsOutlines()) {
        const FlightFigures &figures = flightFigures(c * discs.deviceScale());
        const QPointF group(x, y);
        painter.save();
        painter.translate(group);
        painter.scale(c, c);
        paintTrail(painter, t);
        painter.restore();
        putFigure(painter, discs, figures.sleigh, group, c);
        for (int i = 0; i < 3; ++i) {
            const double gait = std::sin(5.2 * t - 0.9 * i);
            const QPointF origin = group + c * deerPlace(i, gait);
            putLegs(painter, discs, gait, flightDeerStyle(i == 2), origin, c);
            putFigure(painter, discs, i == 2 ? figures.leadDeer : figures.deer, origin, c);
        }
        painter.save();
        painter.translate(group);
        painter.scale(c, c);
        paintReins(painter);
        painter.restore();
        return;
    }
    painter.save();
    painter.translate(x, y);
    painter.scale(c, c);
    paintTrail(painter, t);
    paintSantaAndSleigh(painter, flightSantaStyle());
    for (int i = 0; i < 3; ++i) {
        const double gait = std::sin(5.2 * t - 0.9 * i);
        painter.save();
        painter.translate(deerPlace(i, gait));
        paintReindeer(painter, gait, flightDeerStyle(i == 2));
        painter.restore();
    }
    paintReins(painter);
    painter.restore();
}

} // namespace korvane
