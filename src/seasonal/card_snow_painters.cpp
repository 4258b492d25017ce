/*
 * Paints a card's snow cap, its mound with the shaken-off spray, and the visiting bird. Each
 * picture depends on nothing but the arguments: no state or randomness is kept, so equal arguments
 * give equal shapes and an animation only has to pass new progress values. The cap and the mound
 * take their ends from the same inset, so they line up across the card's top edge, where y is 0.
 * The bird uses its band's coordinates instead. The three paint functions restore the painter
 * before they return.
 */
#include "seasonal/card_snow_painters.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

using std::numbers::pi;

// A bell curve: 1 at `u` = `c`, about 0.37 at a distance of `w` and under 0.02 at twice that, so
// each drift stays a local lump.
double drift(double u, double c, double w)
{
    const double d = (u - c) / w;
    return std::exp(-d * d);
}

// Drawn around a point between the feet, facing right, with the body at negative y. Later parts
// cover earlier ones. The pen and brush stay changed, so the caller must restore them.
void paintBirdFigure(QPainter &painter, double wingAngle)
{
    QPainterPath tail;
    tail.moveTo(-8, -10);
    tail.lineTo(-22, -17);
    tail.lineTo(-20, -10);
    tail.lineTo(-7, -5);
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterMauve));
    painter.drawPath(tail);
    fillOval(painter, QRectF(-12, -21, 24, 20), seasonalColor(winterMauve));
    fillDisc(painter, QPointF(5, -10), 7, seasonalColor(winterBrick));
    fillDisc(painter, QPointF(7, -23), 8, seasonalColor(winterMauve));
    QPainterPath beak;
    beak.moveTo(14, -24);
    beak.lineTo(21, -21);
    beak.lineTo(14, -19);
    beak.closeSubpath();
    painter.setBrush(seasonalColor(winterGold));
    painter.drawPath(beak);
    fillDisc(painter, QPointF(9, -25), 1.7, seasonalColor(winterEyeBlack));
    fillDisc(painter, QPointF(9.5, -25.6), 0.55, seasonalColor(winterSnowWhite));
    painter.save();
    // The wing turns about its shoulder, not the feet. `wingAngle` is in radians, and a positive
    // one raises the rear tip.
    painter.translate(-1, -15);
    painter.rotate(wingAngle * 180 / pi);
    fillOval(painter, QRectF(-13, -3.5, 17, 9), seasonalColor(winterWingGrey));
    painter.restore();
    QPainterPath legs;
    for (double x : { -4.0, 4.0 }) {
        legs.moveTo(x, -2);
        legs.lineTo(x, 2);
        legs.moveTo(x - 2, 2);
        legs.lineTo(x + 4, 2);
    }
    strokePath(painter, legs, seasonalColor(winterAmber), 1.2);
}

// An irregular lump of snow about `w` × `h` around the origin.
QPainterPath clump(double w, double h)
{
    QPainterPath path(QPointF(-w / 2, h * 0.2));
    path.quadTo(QPointF(-w * 0.35, -h * 0.7), QPointF(w * 0.1, -h / 2));
    path.quadTo(QPointF(w * 0.55, -h * 0.35), QPointF(w / 2, h * 0.15));
    path.lineTo(QPointF(w * 0.15, h / 2));
    path.lineTo(QPointF(-w * 0.3, h * 0.45));
    path.closeSubpath();
    return path;
}

} // namespace

double cardSnowInset(double width, double radius)
{
    // A radius of 12 gives 3.6, but on a card 30 wide the limit of 3 applies.
    return std::min(0.3 * radius, 0.1 * width);
}

void paintCardSnowCap(QPainter &painter, QSizeF cardSize, double radius, double snow)
{
    const double W = cardSize.width();
    const double H = cardSize.height();
    // Written as negations so that NaN is rejected too.
    if (!(W >= 2) || !(H >= 2) || !std::isfinite(W) || !std::isfinite(H)) {
        return;
    }
    const double e = cardSnowInset(W, radius);
    // A card 60 high gets up to 9.6; from a height of 92.5 on the depth stays at 14.8.
    const double depth = std::min(0.16 * H, 14.8) * snow;
    const double n = std::clamp((W - 2 * e) / 86, 3.0, 16.0);
    QPolygonF edge;
    // Runs from right to left, because the outline below goes along the top from left to right
    // first; the other order would make it cross itself.
    for (int k = 72; k >= 0; --k) {
        const double u = k / 72.0;
        const double taper = std::clamp(10 * std::min(u, 1 - u), 0.0, 1.0);
        // The two sines alone stay between 0.54 and 0.92. The fixed drifts can add more, and the
        // clamp keeps the edge within `depth`.
        const double lumps = std::clamp(0.73 + 0.12 * std::sin(2 * pi * n * u + 0.6)
                + 0.07 * std::sin(2 * pi * (n + 2) * u + 1.4) + 0.18 * drift(u, 0.19, 0.025)
                + 0.16 * drift(u, 0.57, 0.022) + 0.21 * drift(u, 0.83, 0.027),
            0.46, 1.0);
        edge << QPointF(e + u * (W - 2 * e), 0.8 + depth * lumps * taper);
    }
    QPainterPath cap(QPointF(e, 0));
    cap.lineTo(W - e, 0);
    for (const QPointF &p : edge) {
        cap.lineTo(p);
    }
    cap.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, W, H), radius, radius);
    // The cap's ends start at y 0 where the corners still curve, so the clip trims them.
    // Intersecting keeps a clip the caller has set.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterSlate, 0.25));
    painter.drawPath(cap.translated(0, 1.2));
    painter.setBrush(seasonalColor(winterSnowWhite));
    painter.drawPath(cap);
    painter.setPen(
        QPen(seasonalColor(winterSlate, 0.3), 0.8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(edge);
    painter.restore();
}

// Unclipped, as the snow lies above and flies beyond the card. The height of `cardSize` plays no
// part.
void paintCardSnowSpray(QPainter &painter, QSizeF cardSize, double radius, double snow, double fall)
{
    const double W = cardSize.width();
    if (!(W >= 2) || !std::isfinite(W)) {
        return;
    }
    const double e = cardSnowInset(W, radius);
    const double d = W - 2 * e;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath mound(QPointF(e, 0.2));
    for (int k = 0; k <= 64; ++k) {
        const double u = k / 64.0;
        const double taper = std::clamp(12 * std::min(u, 1 - u), 0.0, 1.0);
        // Negative because y grows downwards: full snow rises 1.6 to 6 units between the tapered
        // ends.
        mound.lineTo(e + u * d,
            -snow * taper * (3.8 + 1.5 * std::sin(9 * pi * u) + 0.7 * std::sin(21 * pi * u + 0.4)));
    }
    mound.lineTo(W - e, 0.2);
    mound.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterSnowWhite));
    painter.drawPath(mound);

    const double F = fall;
    if (F > 0 && F < 1) {
        const double g = std::clamp(1 - F * F, 0.0, 1.0);
        for (int i = 0; i < 18; ++i) {
            const double u = (i + 0.5) / 18;
            const double s = u >= 0.5 ? 1 : -1;
            // Gives each clump its own sway and starting turn from its index, so it follows one
            // steady path from frame to frame.
            const double m = 2.399963 * i;
            // The left half flies left and the right half right, while y follows a parabola: clump
            // 0 rises from 3 to about 1.2 at `F` = 0.11, then falls to 113. Sideways a centre
            // moves at most 59 + 8 = 67 units, within `cardSprayBeside`; a wider throw needs a
            // wider layer.
            const QPointF centre(e + u * d + s * F * (32 + 9 * (i % 4)) + 8 * F * std::sin(m),
                3 - (32 + 10 * (i % 3)) * F + (142 + 8 * (i % 4)) * F * F);
            painter.save();
            painter.translate(centre);
            painter.rotate((m + 3.1 * s * F) * 180 / pi);
            painter.setPen(QPen(seasonalColor(winterSlate, 0.44 * g), 0.7));
            painter.setBrush(seasonalColor(winterSnowWhite, g));
            painter.drawPath(clump(8 + 1.7 * (i % 4), 4.8 + 1.2 * (i % 3)));
            painter.restore();
        }
        for (int j = 0; j < 24; ++j) {
            const double u = (j + 0.3) / 24;
            const double s = u >= 0.5 ? 1 : -1;
            const QPointF centre(e + u * d + s * F * (24 + 9 * (j % 5)),
                2 - (46 + 8 * (j % 4)) * F + (128 + 13 * (j % 3)) * F * F);
            fillDisc(painter, centre, 1.1 + 0.45 * (j % 3), seasonalColor(winterSnowWhite, g));
        }
    }
    painter.restore();
}

void paintCardBird(QPainter &painter, QSizeF bandSize, double t)
{
    const double W = bandSize.width();
    if (!(W > 0) || !(bandSize.height() > 0) || !(t < 1) || !std::isfinite(t)) {
        return;
    }
    // `a` runs the arrival and `b` the departure; between them the feet rest at y 88, 6 above the
    // card's edge at `cardBirdAbove`. At `t` = 0.075 `a` is 0.5, which puts the feet 37.5 left of
    // the perch at y 56.
    const double a = std::clamp(t / 0.15, 0.0, 1.0);
    const double b = std::clamp((t - 0.78) / 0.22, 0.0, 1.0);
    const bool flying = t < 0.15 || t > 0.78;
    const QPointF feet(0.23 * W - 75 * (1 - a) + 105 * b, 88 - 64 * (1 - a) - 90 * b);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(feet);
    painter.save();
    if (flying) {
        painter.rotate((0.08 * std::sin(100 * t) - 0.18) * 180 / pi);
    }
    paintBirdFigure(painter, flying ? 0.9 * std::sin(100 * t) : 0.1);
    painter.restore();
    if (!flying && t < 0.3) {
        // Snow knocked loose by the landing: halfway, at `q` = 0.5, the flakes have dropped 4.25
        // units and are half faded.
        const double q = std::clamp((t - 0.15) / 0.15, 0.0, 1.0);
        for (int i = 0; i < 6; ++i) {
            fillDisc(painter, QPointF((i - 2.5) * (3 + 4 * q), 17 * q * q), 1.4,
                seasonalColor(winterSnowWhite, 1 - q));
        }
    }
    if (!flying && t > 0.35 && t < 0.53) {
        // Half a sine wave, zero at 0.35 and 0.53 and full at 0.44, so the chirp fades in and out
        // without a jump.
        const QColor chirp = seasonalColor(winterGold, std::sin(pi * (t - 0.35) / 0.18));
        painter.setPen(QPen(chirp, 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        for (double diameter : { 10.0, 20.0 }) {
            const QRectF box(19 - diameter / 2, -22 - diameter / 2, diameter, diameter);
            // Qt's angles run anticlockwise in 1/16 degree; the arc runs from -0.6 rad over 1.2.
            painter.drawArc(
                box, int(std::lround(0.6 * 180 / pi * 16)), -int(std::lround(1.2 * 180 / pi * 16)));
        }
    }
    painter.restore();
}

} // namespace korvane
