#include "seasonal/christmas_sky_painter.h"
#include "seasonal/christmas_sky_painter_p.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/sleigh_figures.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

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

void paintChristmasSkyFlight(QPainter &painter, QSizeF size, double p, double t)
{
    const double w = size.width();
    const double c = christmasSkyFlightScale(w);
    const double y = std::min(0.42 * size.height(), 85.0) + 10 * std::sin(2 * std::numbers::pi * p);
    const double x = -306 * c + (w + 306 * c + 20) * p;
    painter.save();
    painter.translate(x, y);
    painter.scale(c, c);
    paintTrail(painter, t);
    SantaSleighStyle santa;
    santa.hand = QPointF(62, -17);
    santa.cheekRadius = 3.4;
    santa.trimWidth = 2;
    santa.runnerWidth = 3;
    paintSantaAndSleigh(painter, santa);
    for (int i = 0; i < 3; ++i) {
        const double gait = std::sin(5.2 * t - 0.9 * i);
        painter.save();
        painter.translate(111 + 66 * i, -13 - 5 * i + 2 * gait);
        ReindeerStyle deer;
        deer.lead = i == 2;
        deer.leadNoseRadius = 2.5;
        deer.noseRadius = 1.6;
        deer.antlerRgb = 0xE1D7CB;
        deer.antlerWidth = 1.8;
        deer.farLegsRgb = 0x66656A;
        deer.legWidth = 2.6;
        paintReindeer(painter, gait, deer);
        painter.restore();
    }
    QPainterPath reins(QPointF(62, -17));
    reins.quadTo(QPointF(135, 18), QPointF(278, -34));
    strokePath(painter, reins, seasonalColor(winterGold, 0.75), 1.1);
    painter.restore();
}

} // namespace korvane
