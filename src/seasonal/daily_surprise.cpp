/*
 * Paints one small picture out of seven, chosen by an index, from flat shapes in the winter
 * palette. Each picture is its own function with fixed coordinates, y growing downward, so the
 * transform already on the painter decides where it lands and how large. Shapes painted later
 * cover earlier ones, so the order of calls within a picture matters. The entry point at the end
 * saves and restores the painter around the choice, which lets the pictures change pen and brush
 * freely.
 */
#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"
#include "seasonal/winter_scene_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

// `from` is the top left corner and `to` the bottom right, not a size. The painter keeps the
// cleared pen and the new brush afterwards.
void fillBox(QPainter &p, QPointF from, QPointF to, QRgb colour, double radius = 0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(seasonalColor(colour));
    p.drawRoundedRect(QRectF(from, to), radius, radius);
}

void snowman(QPainter &p)
{
    fillDisc(p, QPointF(97, 115), 8, seasonalColor(winterSnowWhite));
    fillDisc(p, QPointF(97, 104), 5.8, seasonalColor(winterSnowWhite));
    fillBox(p, QPointF(91, 97), QPointF(103, 100), winterIndigo);
    fillBox(p, QPointF(93, 92), QPointF(101, 98), winterIndigo);
    // The scarf hides the seam: the head reaches down to 109.8 and the body starts at 107, both
    // within or near its 108 to 110.5.
    fillBox(p, QPointF(91, 108), QPointF(103, 110.5), winterBrick, 1);
    fillDisc(p, QPointF(99, 103), 0.9, seasonalColor(winterEyeBlack));
    QPainterPath carrot(QPointF(100, 105));
    carrot.lineTo(107, 106);
    carrot.lineTo(100, 107);
    carrot.closeSubpath();
    p.setBrush(seasonalColor(winterGold));
    p.drawPath(carrot);
}

void gifts(QPainter &p)
{
    const QRgb colours[] = { winterIndigo, winterBrick, winterIndigo };
    for (int k = 0; k < 3; ++k) {
        // Each box steps 8 right and 8 up but is 14 by 10, so it covers a 6 by 2 corner of the one
        // before: the second starts at (94, 107), inside the first's (86, 115) to (100, 125).
        const QPointF corner(86 + 8 * k, 115 - 8 * k);
        fillBox(p, corner, corner + QPointF(14, 10), colours[k], 1);
        fillBox(p, corner + QPointF(6, 0), corner + QPointF(8, 10), winterCream);
    }
}

void cat(QPainter &p)
{
    QPainterPath head;
    head.addRoundedRect(QRectF(QPointF(124, 89), QPointF(134, 97)), 3, 3);
    QPainterPath ears(QPointF(124, 91));
    ears.lineTo(125, 85);
    ears.lineTo(128, 89.5);
    ears.closeSubpath();
    ears.moveTo(134, 91);
    ears.lineTo(133, 85);
    ears.lineTo(130, 89.5);
    ears.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(seasonalColor(winterMauve));
    // United first, because the ears reach into the head and the default odd-even fill would leave
    // holes where the shapes overlap.
    p.drawPath(head.united(ears));
    fillOval(p, QRectF(QPointF(125, 94), QPointF(133, 98)), seasonalColor(winterMauve));
}

void elf(QPainter &p)
{
    fillBox(p, QPointF(104, 103), QPointF(111, 115), winterOlive, 1.5);
    fillDisc(p, QPointF(107, 98), 5, seasonalColor(winterCream));
    QPainterPath hat(QPointF(101, 95));
    hat.quadTo(QPointF(103, 88), QPointF(106, 83));
    hat.quadTo(QPointF(109, 89), QPointF(112, 95));
    hat.closeSubpath();
    p.setBrush(seasonalColor(winterBrick));
    p.drawPath(hat);
    fillDisc(p, QPointF(106, 99), 0.8, seasonalColor(winterEyeBlack));
}

void sled(QPainter &p)
{
    fillBox(p, QPointF(87, 113), QPointF(109, 117), winterGold, 1);
    const QColor red = seasonalColor(winterBrick);
    strokeLine(p, QPointF(90, 117), QPointF(90, 121), red, 1.8);
    strokeLine(p, QPointF(105, 117), QPointF(105, 121), red, 1.8);
    QPainterPath runner(QPointF(84, 121));
    runner.lineTo(109, 121);
    // The front curls up: an arc of the box (104, 114)–(114, 122) from its right end round
    // the lower right to the runner (1.7 rad clockwise on screen).
    const QRectF curl(QPointF(104, 114), QPointF(114, 122));
    // Starts a separate subpath at (114, 118); without it `arcTo` would join the runner's end to
    // the arc with a straight line.
    runner.arcMoveTo(curl, 0);
    runner.arcTo(curl, 0, -1.7 * 180 / M_PI);
    strokePath(p, runner, red, 1.8);
}

void birdOnPost(QPainter &p)
{
    const QColor red = seasonalColor(winterBrick);
    strokeLine(p, QPointF(95, 119), QPointF(95, 102), red, 1.8);
    strokeLine(p, QPointF(87, 103), QPointF(82, 99), red, 1.8);
    fillOval(p, QRectF(QPointF(88, 97), QPointF(103, 106)), red);
    fillDisc(p, QPointF(99, 97), 3.5, red);
    fillDisc(p, QPointF(100, 97), 0.7, seasonalColor(winterEyeBlack));
    fillOval(p, QRectF(QPointF(90, 100), QPointF(97, 105)), seasonalColor(winterCream));
}

void lantern(QPainter &p)
{
    p.setPen(QPen(seasonalColor(winterAmber), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse, from (100,
    // 102) over the top to (94, 102).
    p.drawArc(QRectF(QPointF(94, 98), QPointF(100, 106)), 0, 180 * 16);
    fillBox(p, QPointF(90, 103), QPointF(104, 122), winterAmber, 2);
    fillBox(p, QPointF(93, 107), QPointF(101, 118), winterCream);
}

} // namespace

void paintTarnelChristmasDailySurprise(QPainter &painter, int index)
{
    painter.save();
    switch (index) {
    case 0:
        snowman(painter);
        break;
    case 1:
        gifts(painter);
        break;
    case 2:
        cat(painter);
        break;
    case 3:
        elf(painter);
        break;
    case 4:
        sled(painter);
        break;
    case 5:
        birdOnPost(painter);
        break;
    // Negative indices and those above 5 land here too, so every index paints something.
    default:
        lantern(painter);
        break;
    }
    painter.restore();
}

} // namespace korvane
