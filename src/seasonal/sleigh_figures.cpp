#include "seasonal/sleigh_figures.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QPainterPath>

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

        trim.moveTo(2, -15);
        trim.quadTo(3, -19.5, 9, -18);
        trim.lineTo(20, -8);
        trim.lineTo(68, -8);
        trim.cubicTo(77, -8, 80, -25, 87, -31);

        runner.moveTo(1, 17);
        runner.lineTo(79, 17);
        runner.quadTo(91, 17, 93, 5);

        neck.moveTo(27, -5);
        neck.quadTo(32, -16, 38, -23);
        neck.lineTo(46, -19);
        neck.quadTo(41, -10, 38, -1);
        neck.closeSubpath();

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

const SleighOutlines &outlines()
{
    static const SleighOutlines shared;
    return shared;
}

// One pair of legs: the hind leg back from the rump, the foreleg forward from the chest, bent
// at the knees; the swing opens and closes them like scissors.
void paintLegs(QPainter &painter, const QColor &colour, double swing, double offset, double width)
{
    QPainterPath legs;
    const QPointF hindKnee(4 + offset + 7 * swing, 17);
    legs.moveTo(8 + offset, 5);
    legs.lineTo(hindKnee);
    legs.lineTo(hindKnee + QPointF(-9, 4 - 3 * swing));
    const QPointF foreKnee(34 + offset - 7 * swing, 15);
    legs.moveTo(29 + offset, 4);
    legs.lineTo(foreKnee);
    legs.lineTo(foreKnee + QPointF(8, -4 * swing));
    strokePath(painter, legs, colour, width);
}

} // namespace

void paintSantaAndSleigh(QPainter &painter, const SantaSleighStyle &style)
{
    const SleighOutlines &o = outlines();
    fillOval(painter, QRectF(-1.5, -39, 31, 30), seasonalColor(winterFirGreen));
    painter.setBrush(seasonalColor(winterGold));
    painter.drawRoundedRect(QRectF(17, -27, 14, 16), 2, 2);
    painter.fillRect(QRectF(22.8, -27, 2.4, 16), seasonalColor(winterRed));
    painter.fillRect(QRectF(17, -20.2, 14, 2.4), seasonalColor(winterRed));

    fillOval(painter, QRectF(31, -38.5, 31, 29), seasonalColor(winterRed));
    strokeLine(painter, QPointF(52, -31), style.hand, seasonalColor(winterRed), 8);
    fillDisc(painter, style.hand, 4.4, seasonalColor(winterSnowWhite));
    painter.fillRect(QRectF(32, -19, 29, 4), seasonalColor(winterEyeBlack));

    fillOval(painter, QRectF(38, -59, 20, 22), seasonalColor(winterBeige));
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterRed));
    painter.drawPath(o.hat);
    fillDisc(painter, QPointF(63, -73), 4.2, seasonalColor(winterSnowWhite));
    painter.setBrush(seasonalColor(winterSnowWhite));
    painter.drawRoundedRect(QRectF(36.5, -61, 23, 5.4), 2.7, 2.7);
    painter.drawPath(o.beard);
    fillDisc(painter, QPointF(52, -50), 1.4, seasonalColor(winterEyeBlack));
    fillDisc(painter, QPointF(56.5, -46), style.cheekRadius, seasonalColor(winterBrick));

    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterRed));
    painter.drawPath(o.body);
    strokePath(painter, o.trim, seasonalColor(winterGold), style.trimWidth);
    strokeLine(painter, QPointF(20, 8), QPointF(20, 17), seasonalColor(winterGold), 3);
    strokeLine(painter, QPointF(66, 8), QPointF(66, 17), seasonalColor(winterGold), 3);
    strokePath(painter, o.runner, seasonalColor(winterGold), style.runnerWidth);
}

void paintReindeer(QPainter &painter, double gait, const ReindeerStyle &style)
{
    const SleighOutlines &o = outlines();
    paintLegs(painter, seasonalColor(style.farLegsRgb), -gait, 4, style.legWidth);
    paintLegs(painter, seasonalColor(winterWingGrey), gait, 0, style.legWidth);

    strokeLine(painter, QPointF(2, -5), QPointF(-4, -12), seasonalColor(winterAmber), 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterAmber));
    painter.drawPath(o.neck);
    painter.drawEllipse(QRectF(0, -9, 39, 20));
    painter.drawEllipse(QRectF(38, -29, 20, 13));
    QPainterPath ear;
    ear.moveTo(41, -26);
    ear.quadTo(35, -31, 35, -35);
    ear.quadTo(41, -33, 45, -27);
    ear.closeSubpath();
    painter.drawPath(ear);
    strokePath(painter, o.antlers, seasonalColor(style.antlerRgb), style.antlerWidth);

    QPainterPath collar;
    collar.moveTo(30.5, -17);
    collar.quadTo(35, -10, 41.5, -13);
    strokePath(painter, collar, seasonalColor(winterRed), 3.5);
    fillDisc(painter, QPointF(36, -8.5), 2.6, seasonalColor(winterGold));
    fillDisc(painter, QPointF(50, -24.5), 1.5, seasonalColor(winterEyeBlack));
    if (style.lead) {
        fillDisc(painter, QPointF(57.5, -21), style.leadNoseRadius, seasonalColor(winterLeadNose));
    } else {
        fillDisc(painter, QPointF(57.5, -21), style.noseRadius, seasonalColor(winterEyeBlack));
    }
}

} // namespace korvane
