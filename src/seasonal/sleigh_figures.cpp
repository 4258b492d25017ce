/*
 * Builds Santa's sleigh and the reindeer as lists of coloured parts and paints them back to front,
 * so a later part hides the seams of an earlier one. The part builders take constant outlines from
 * one shared set and add colours and the sizes in the caller's style. Each list can be painted
 * directly or turned part by part into fillable paths, so both routes must read a part's fields
 * the same way. A reindeer's legs are computed apart from its body because they alone depend on
 * the gait.
 */
#include "seasonal/sleigh_figures.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

namespace korvane {

namespace {

// The fixed outlines, built on first use.
struct SleighOutlines
{
    QPainterPath hat;
    QPainterPath beard;
    QPainterPath body;
    QPainterPath trim;
    QPainterPath runner;
    QPainterPath neck;
    QPainterPath antlers;

    SleighOutlines()
    {
        // Coordinates follow the painter, with y growing downwards, so points above the origin are
        // negative. The hat's straight base at y -58 is later hidden by the brim, which spans y
        // -61 to -55.6.
        hat.moveTo(38.5, -58);
        hat.cubicTo(39, -71, 51, -80, 63, -73);
        hat.quadTo(57, -68, 57.5, -58);
        hat.closeSubpath();

        beard.moveTo(37.5, -47);
        beard.cubicTo(37, -34, 44, -25, 50, -25);
        beard.cubicTo(56, -26, 59, -36, 58.5, -46);
        beard.quadTo(48, -40, 37.5, -47);
        beard.closeSubpath();

        body.moveTo(1, -15);
        body.quadTo(2, -21, 9, -19);
        body.lineTo(20, -9);
        body.lineTo(68, -9);
        body.cubicTo(78, -9, 80, -26, 87, -32);
        body.cubicTo(93, -37, 99, -30, 94, -25);
        body.quadTo(91, -22, 89, -25);
        body.cubicTo(89, -10, 86, 6, 77, 8);
        body.lineTo(8, 8);
        body.quadTo(1, 8, 1, 1);
        body.closeSubpath();

        // Follows the body's upper edge about one unit lower. It stays open because it is stroked:
        // closing it would draw a line back across the sleigh.
        trim.moveTo(2, -15);
        trim.quadTo(3, -19.5, 9, -18);
        trim.lineTo(20, -8);
        trim.lineTo(68, -8);
        trim.cubicTo(77, -8, 80, -25, 87, -31);

        runner.moveTo(1, 17);
        runner.lineTo(79, 17);
        runner.quadTo(91, 17, 93, 5);

        // Both lower corners lie inside the belly's oval, which is painted after the neck and so
        // covers the join.
        neck.moveTo(27, -5);
        neck.quadTo(32, -16, 38, -23);
        neck.lineTo(46, -19);
        neck.quadTo(41, -10, 38, -1);
        neck.closeSubpath();

        // Four segments for each antler, a stem of two and two side tines. Each segment starts its
        // own subpath, so branches can share a point without a stroke running back between them.
        const QPointF lines[][2] = { { { 44, -28 }, { 42, -39 } }, { { 42, -39 }, { 36, -46 } },
            { { 42, -39 }, { 46, -47 } }, { { 43, -34 }, { 37, -36 } },
            { { 48, -28 }, { 51, -40 } }, { { 51, -40 }, { 48, -49 } },
            { { 51, -40 }, { 57, -47 } }, { { 49.5, -34 }, { 55, -36 } } };
        for (const auto &line : lines) {
            antlers.moveTo(line[0]);
            antlers.lineTo(line[1]);
        }
    }
};

// The local static is constructed once, even with several threads calling, and handed out as const
// because every figure shares it.
const SleighOutlines &outlines()
{
    static const SleighOutlines shared;
    return shared;
}

using Kind = FigurePart::Kind;

FigurePart filled(const QPainterPath &path, const QColor &colour)
{
    return { Kind::fill, colour, path, {}, 0, 0 };
}

FigurePart oval(const QRectF &box, const QColor &colour)
{
    return { Kind::oval, colour, {}, box };
}

// The centre is stored as the top left of a zero-sized box, so `box` does not give a disc's
// bounds.
FigurePart disc(QPointF centre, double radius, const QColor &colour)
{
    return { Kind::disc, colour, {}, QRectF(centre, QSizeF(0, 0)), radius };
}

FigurePart stroked(const QPainterPath &path, const QColor &colour, double width)
{
    return { Kind::stroke, colour, path, {}, 0, width };
}

// The rectangle only carries the two ends and may have a negative size. The tail, from (2, -5) to
// (-4, -12), gives width -6 and height -7, yet its top left and bottom right are still those ends.
// Normalizing it could turn the line onto the other diagonal.
FigurePart line(QPointF from, QPointF to, const QColor &colour, double width)
{
    return { Kind::line, colour, {}, QRectF(from, to), 0, width };
}

} // namespace

// Changes the painter's pen and brush without restoring them, so a caller that needs its own must
// save them.
void paintFigureParts(QPainter &painter, const std::vector<FigurePart> &parts)
{
    for (const FigurePart &part : parts) {
        switch (part.kind) {
        case Kind::fill:
            painter.setPen(Qt::NoPen);
            painter.setBrush(part.colour);
            painter.drawPath(part.path);
            break;
        case Kind::oval:
            fillOval(painter, part.box, part.colour);
            break;
        case Kind::disc:
            fillDisc(painter, part.box.topLeft(), part.radius, part.colour);
            break;
        case Kind::roundedRect:
            painter.setPen(Qt::NoPen);
            painter.setBrush(part.colour);
            painter.drawRoundedRect(part.box, part.radius, part.radius);
            break;
        case Kind::rect:
            painter.fillRect(part.box, part.colour);
            break;
        case Kind::stroke:
            strokePath(painter, part.path, part.colour, part.width);
            break;
        case Kind::line:
            strokeLine(
                painter, part.box.topLeft(), part.box.bottomRight(), part.colour, part.width);
            break;
        }
    }
}

// Must stay in step with `paintFigureParts`: a new kind needs a case in both, or its outline comes
// back empty.
QPainterPath figurePartOutline(const FigurePart &part)
{
    QPainterPath outline;
    switch (part.kind) {
    case Kind::fill:
        return part.path;
    case Kind::oval:
        outline.addEllipse(part.box);
        return outline;
    case Kind::disc:
        // A radius of zero or less gives an empty path.
        if (part.radius > 0) {
            outline.addEllipse(part.box.topLeft(), part.radius, part.radius);
        }
        return outline;
    case Kind::roundedRect:
        outline.addRoundedRect(part.box, part.radius, part.radius);
        return outline;
    case Kind::rect:
        outline.addRect(part.box);
        return outline;
    case Kind::stroke:
    case Kind::line: {
        QPainterPath path = part.path;
        // `line` leaves `path` empty, so after this the copy holds just the one segment.
        if (part.kind == Kind::line) {
            path.moveTo(part.box.topLeft());
            path.lineTo(part.box.bottomRight());
        }
        // Only the pen's width, caps and joins shape the outline; its black colour has no effect.
        // Round caps extend an open stroke by half its width at each end.
        QPainterPathStroker stroker(
            QPen(Qt::black, part.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        return stroker.createStroke(path);
    }
    }
    return outline;
}

std::vector<FigurePart> santaAndSleighParts(const SantaSleighStyle &style)
{
    const SleighOutlines &o = outlines();
    // The order is the stacking: sack and gift, then Santa's trunk and arm, his head, and the
    // sleigh in front. The sack's bottom at y -9 meets the body's edge, where the default trim, 3
    // wide around y -8, covers y -9.5 to -6.5. The runner comes last, over the lower ends of its
    // struts.
    return {
        oval(QRectF(-1.5, -39, 31, 30), seasonalColor(winterFirGreen)),
        { Kind::roundedRect, seasonalColor(winterGold), {}, QRectF(17, -27, 14, 16), 2 },
        { Kind::rect, seasonalColor(winterRed), {}, QRectF(22.8, -27, 2.4, 16) },
        { Kind::rect, seasonalColor(winterRed), {}, QRectF(17, -20.2, 14, 2.4) },

        oval(QRectF(31, -38.5, 31, 29), seasonalColor(winterRed)),
        line(QPointF(52, -31), style.hand, seasonalColor(winterRed), 8),
        disc(style.hand, 4.4, seasonalColor(winterSnowWhite)),
        { Kind::rect, seasonalColor(winterEyeBlack), {}, QRectF(32, -19, 29, 4) },

        oval(QRectF(38, -59, 20, 22), seasonalColor(winterBeige)),
        filled(o.hat, seasonalColor(winterRed)),
        disc(QPointF(63, -73), 4.2, seasonalColor(winterSnowWhite)),
        { Kind::roundedRect, seasonalColor(winterSnowWhite), {}, QRectF(36.5, -61, 23, 5.4), 2.7 },
        filled(o.beard, seasonalColor(winterSnowWhite)),
        disc(QPointF(52, -50), 1.4, seasonalColor(winterEyeBlack)),
        disc(QPointF(56.5, -46), style.cheekRadius, seasonalColor(winterBrick)),

        filled(o.body, seasonalColor(winterRed)),
        stroked(o.trim, seasonalColor(winterGold), style.trimWidth),
        line(QPointF(20, 8), QPointF(20, 17), seasonalColor(winterGold), 3),
        line(QPointF(66, 8), QPointF(66, 17), seasonalColor(winterGold), 3),
        stroked(o.runner, seasonalColor(winterGold), style.runnerWidth),
    };
}

void paintSantaAndSleigh(QPainter &painter, const SantaSleighStyle &style)
{
    paintFigureParts(painter, santaAndSleighParts(style));
}

// The two pairs swing in opposition, the far one also shifted 4 ahead so that it shows beside the
// near one. At gait 1 the near knees close to x 11 and 27 while the far ones open to x 1 and 45;
// at gait 0 the near knees rest at x 4 and 34.
std::array<ReindeerLegs, 2> reindeerLegs(double gait, const ReindeerStyle &style)
{
    // The hind leg back from the rump, the foreleg forward from the chest, bent at the knees;
    // the swing opens and closes them like scissors.
    const auto pair = [](double swing, double offset) {
        // Knees move only sideways, while hooves also rise as the swing grows: from swing -1 to 1
        // the near hind hoof goes from (-12, 24) to (2, 18).
        const QPointF hindKnee(4 + offset + 7 * swing, 17);
        const QPointF foreKnee(34 + offset - 7 * swing, 15);
        return std::array<ReindeerLeg, 2>{
            ReindeerLeg{ QPointF(8 + offset, 5), hindKnee, hindKnee + QPointF(-9, 4 - 3 * swing) },
            ReindeerLeg{ QPointF(29 + offset, 4), foreKnee, foreKnee + QPointF(8, -4 * swing) },
        };
    };
    return { ReindeerLegs{ pair(-gait, 4), seasonalColor(style.farLegsRgb) },
        ReindeerLegs{ pair(gait, 0), seasonalColor(winterWingGrey) } };
}

// Takes no gait, so one list serves every step of the gallop as long as the style stays the same.
// The ear and collar are built anew on each call, unlike the shared neck and antlers.
std::vector<FigurePart> reindeerBodyParts(const ReindeerStyle &style)
{
    const SleighOutlines &o = outlines();
    QPainterPath ear;
    ear.moveTo(41, -26);
    ear.quadTo(35, -31, 35, -35);
    ear.quadTo(41, -33, 45, -27);
    ear.closeSubpath();
    QPainterPath collar;
    collar.moveTo(30.5, -17);
    collar.quadTo(35, -10, 41.5, -13);
    return {
        line(QPointF(2, -5), QPointF(-4, -12), seasonalColor(winterAmber), 3),
        filled(o.neck, seasonalColor(winterAmber)),
        oval(QRectF(0, -9, 39, 20), seasonalColor(winterAmber)),
        oval(QRectF(38, -29, 20, 13), seasonalColor(winterAmber)),
        filled(ear, seasonalColor(winterAmber)),
        stroked(o.antlers, seasonalColor(style.antlerRgb), style.antlerWidth),
        stroked(collar, seasonalColor(winterRed), 3.5),
        disc(QPointF(36, -8.5), 2.6, seasonalColor(winterGold)),
        disc(QPointF(50, -24.5), 1.5, seasonalColor(winterEyeBlack)),
        style.lead ? disc(QPointF(57.5, -21), style.leadNoseRadius, seasonalColor(winterLeadNose))
                   : disc(QPointF(57.5, -21), style.noseRadius, seasonalColor(winterEyeBlack)),
    };
}

QPainterPath reindeerLegsPath(const ReindeerLegs &pair)
{
    QPainterPath legs;
    // Starting a new subpath at each hip keeps the hind hoof from being joined to the foreleg.
    for (const ReindeerLeg &leg : pair.legs) {
        legs.moveTo(leg.hip);
        legs.lineTo(leg.knee);
        legs.lineTo(leg.hoof);
    }
    return legs;
}

void paintReindeer(QPainter &painter, double gait, const ReindeerStyle &style)
{
    // The far pair comes first in the array and must be stroked first to stay behind the near one.
    // The body then covers the hips, which all lie inside the belly's oval.
    for (const ReindeerLegs &pair : reindeerLegs(gait, style)) {
        strokePath(painter, reindeerLegsPath(pair), pair.colour, style.legWidth);
    }
    paintFigureParts(painter, reindeerBodyParts(style));
}

} // namespace korvane
