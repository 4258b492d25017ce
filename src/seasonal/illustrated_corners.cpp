#include "seasonal/illustrated_corners.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

constexpr double fullSize = 144;
// How far a garland, leaning with the strongest wind, reaches from its corner along either
// edge, and beyond the corner, in design units.
constexpr double cornerReach = 160;
constexpr double cornerMargin = 8;

void sprig(QPainter &painter, QPointF base, bool alongTop, int index)
{
    painter.save();
    painter.translate(base);
    if (!alongTop) {
        painter.rotate(90);
    }
    const int v = index % 3;
    painter.setPen(Qt::NoPen);
    for (int side : { -1, 1 }) {
        for (int j = 0; j < 3; ++j) {
            const QPointF start(3.2 * j + 2, 0);
            const QPointF tip(4.7 * j - 9.4 - 0.45 * v, 9 * side);
            QPainterPath leaf(start);
            leaf.quadTo(QPointF(3.2 * j - 1, 5 * side), tip);
            leaf.quadTo(QPointF(tip.x() + 2, 2 * side), start);
            painter.setBrush(seasonalColor(j == 1 ? winterOlive : winterFirGreen));
            painter.drawPath(leaf);
        }
    }
    if (v == 1) {
        QPainterPath snow(QPointF(-3, -3));
        snow.quadTo(QPointF(-7, -5), QPointF(-10, -7));
        strokePath(painter, snow, seasonalColor(winterSnowWhite), 2.2);
    }
    painter.restore();
}

void ornament(QPainter &painter, QPointF centre, QRgb colour, double r)
{
    fillDisc(painter, centre, r + 1.2, seasonalColor(winterFirGreen, 0.24));
    fillDisc(painter, centre, r, seasonalColor(colour));
    painter.setBrush(seasonalColor(winterGold));
    painter.drawRoundedRect(QRectF(centre.x() - 2, centre.y() - r - 1.5, 4, 3), 0.8, 0.8);
    fillDisc(painter, centre + QPointF(-0.27 * r, -0.3 * r), 0.22 * r,
        seasonalColor(winterSnowWhite, 0.64));
}

void cone(QPainter &painter, QPointF centre, double scale)
{
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.rotate(-0.3 * 180 / M_PI);
    fillOval(painter, QRectF(-4.5, -7, 9, 15), seasonalColor(winterBrick));
    for (int i = 0; i < 4; ++i) {
        const double a = (i == 0 || i == 3) ? 1.7 : 2.6;
        const double y = 3.1 * i - 4.5;
        for (int column = -1; column <= 1; ++column) {
            fillOval(painter, QRectF(column * a - 2.05, y - 1.4, 4.1, 2.8),
                seasonalColor(column == 0 ? winterBeige : winterAmber));
        }
    }
    fillOval(painter, QRectF(-2, -7, 4, 2.6), seasonalColor(winterSnowWhite));
    painter.restore();
}

void bow(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterRed));
    QPainterPath tails;
    // Down the side edge, notched at its end.
    tails.moveTo(13, 22);
    tails.quadTo(9, 36, 11, 53);
    tails.lineTo(14, 49);
    tails.lineTo(17.5, 52);
    tails.quadTo(15, 37, 19, 23);
    tails.closeSubpath();
    // Out along the top edge.
    tails.moveTo(20, 15);
    tails.quadTo(28, 12, 37, 14);
    tails.lineTo(33.5, 17);
    tails.lineTo(36.5, 20.5);
    tails.quadTo(28, 18, 20, 21);
    tails.closeSubpath();
    painter.drawPath(tails);

    QPainterPath loops;
    loops.moveTo(14, 17);
    loops.cubicTo(6, 4, -1, 8, 3, 14);
    loops.cubicTo(5, 18, 10, 20, 14, 20);
    loops.closeSubpath();
    loops.moveTo(19, 21);
    loops.cubicTo(32, 26, 30, 34, 24, 32);
    loops.cubicTo(20, 31, 18, 27, 17, 23);
    loops.closeSubpath();
    painter.drawPath(loops);

    QPainterPath folds;
    folds.moveTo(12, 16);
    folds.quadTo(7, 11, 4, 12);
    folds.moveTo(19, 24);
    folds.quadTo(24, 28, 26, 31);
    strokePath(painter, folds, seasonalColor(winterBrick), 1.5);

    painter.setPen(Qt::NoPen);
    painter.setBrush(seasonalColor(winterBrick));
    painter.drawRoundedRect(QRectF(12, 14, 9, 10), 2.5, 2.5);
    strokeLine(painter, QPointF(14, 16), QPointF(14, 21), seasonalColor(winterCream), 1);
}

void garland(QPainter &painter)
{
    QPainterPath stems(QPointF(-4, 8));
    stems.quadTo(QPointF(65, 7), QPointF(138, 16));
    stems.moveTo(10, -4);
    stems.quadTo(QPointF(9, 66), QPointF(16, 132));
    strokePath(painter, stems, seasonalColor(winterFirGreen), 4);
    for (int i = 0; i < 10; ++i) {
        sprig(painter, QPointF(13 + 12.1 * i, 8 + 0.65 * i), true, i);
    }
    for (int i = 0; i < 10; ++i) {
        sprig(painter, QPointF(11 + 0.35 * i, 15 + 11.4 * i), false, i + 11);
    }
    ornament(painter, QPointF(76, 17), winterGold, 6.8);
    ornament(painter, QPointF(113, 20), winterRed, 5.2);
    ornament(painter, QPointF(16, 76), winterRed, 7);
    ornament(painter, QPointF(17, 119), winterGold, 5.3);
    cone(painter, QPointF(94, 12), 0.83);
    cone(painter, QPointF(12, 99), 0.86);
    const QPointF berries[] = { { 51, 12 }, { 55, 16 }, { 58, 11 }, { 11, 48 }, { 17, 51 },
        { 12, 55 } };
    for (const QPointF &berry : berries) {
        fillDisc(painter, berry, 2.8, seasonalColor(winterRed));
        fillDisc(painter, berry + QPointF(-0.6, -0.8), 0.65, seasonalColor(winterRose));
    }
    bow(painter);
}

void frozenRim(QPainter &painter, bool dark)
{
    QPainterPath frost;
    for (double y : { 72.0, 83.0, 94.0, 105.0 }) {
        frost.moveTo(1.2, y - 4);
        frost.lineTo(1.2, y + 4);
        frost.moveTo(1.2, y);
        frost.lineTo(5, y - 2.5);
        frost.moveTo(1.2, y);
        frost.lineTo(4, y + 2.5);
    }
    strokePath(painter, frost, seasonalColor(winterPaleSky, dark ? 0.75 : 0.9), 1.2);
}

} // namespace

double illustratedCornersScale(double width)
{
    return std::min(0.26 * width, fullSize) / fullSize;
}

namespace {

// One corner in a space whose origin is the corner, the right one mirrored, the garland
// leaning with `wind`.
void drawCorner(QPainter &painter, bool right, double s, bool dark, double wind)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (right) {
        painter.scale(-1, 1);
    }
    painter.scale(s, s);
    painter.save();
    // A point y down moves 0.025 × wind × y to the right on screen in both corners.
    painter.setTransform(
        QTransform(1, 0, (right ? -0.025 : 0.025) * wind, 1, 0, 0) * painter.transform());
    garland(painter);
    painter.restore();
    frozenRim(painter, dark);
    painter.restore();
}

} // namespace

namespace {

// The garlands are put down from pictures, drawn again only when the wind has moved by a
// step: the steps move the garland's lowest point by at most 1/32 of a device pixel, so the
// picture stays the one drawn with the exact wind up to rounding. The steps from no wind to
// the strongest.
int windSteps(double scale, double deviceScale)
{
    return std::max(1, int(std::ceil(0.025 * cornerReach * 32 * scale * deviceScale)));
}

} // namespace

int illustratedCornersWindStep(double width, double deviceScale, double wind)
{
    if (!std::isfinite(wind)) {
        return 0;
    }
    const int steps = windSteps(illustratedCornersScale(width), deviceScale);
    return int(std::lround(std::clamp(wind, -1.0, 1.0) * steps));
}

QRectF illustratedCornerBounds(double width, bool right)
{
    const double s = illustratedCornersScale(width);
    return right ? QRectF(width - cornerReach * s, -cornerMargin * s,
               (cornerReach + cornerMargin) * s, (cornerReach + cornerMargin) * s)
                 : QRectF(-cornerMargin * s, -cornerMargin * s, (cornerReach + cornerMargin) * s,
                     (cornerReach + cornerMargin) * s);
}

namespace {

// The name of a garland's picture for a theme, scale and step of the wind, kept: the sky's
// band puts the garlands down many times a second.
const QString &cornerLook(bool right, bool dark, double s, int step, int steps)
{
    struct Look
    {
        bool right;
        bool dark;
        double s;
        int step;
        int steps;
        QString name;
    };
    thread_local std::vector<Look> kept;
    for (const Look &look : kept) {
        if (look.right == right && look.dark == dark && look.s == s && look.step == step
            && look.steps == steps) {
            return look.name;
        }
    }
    if (kept.size() >= 16) {
        kept.erase(kept.begin());
    }
    kept.push_back({ right, dark, s, step, steps,
        QStringLiteral("corner|%1|%2|%3|%4/%5")
            .arg(right)
            .arg(dark)
            .arg(s, 0, 'g', 17)
            .arg(step)
            .arg(steps) });
    return kept.back().name;
}

} // namespace

void paintIllustratedCorners(QPainter &painter, QSizeF size, bool dark, double wind)
{
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width())
        || !std::isfinite(size.height()) || !std::isfinite(wind)) {
        return;
    }
    const double s = illustratedCornersScale(size.width());
    const double deviceScale = std::abs(painter.deviceTransform().m11());
    const int steps = windSteps(s, deviceScale);
    const int step = illustratedCornersWindStep(size.width(), deviceScale, wind);
    const QRectF leftBounds = illustratedCornerBounds(size.width(), false);
    const auto draw = [&](bool right, int at) {
        return [&, right, at](
                   QPainter &inner) { drawCorner(inner, right, s, dark, double(at) / steps); };
    };
    const SeasonalSpriteTarget target = SeasonalSpriteTarget::of(painter);
    // Between its gusts the wind blows within a tenth of its strongest, to and fro for most
    // of the time: the pictures of those steps are kept apart from the gusts', which sweep
    // through a hundred steps and more and back and would push them out.
    const SeasonalSpriteKeep keep = std::abs(step) <= int(std::ceil(0.1 * steps))
        ? SeasonalSpriteKeep::recurring
        : SeasonalSpriteKeep::recent;
    // The left garland's picture at a step of the wind is also the right garland's, mirrored,
    // at the opposite step: the right garland is the left one's mirror image leaning the
    // other way. One picture thus serves both sides of a wind that swings to and fro.
    if (!target.put(painter, QPointF(0, 0), leftBounds, 1, cornerLook(false, dark, s, step, steps),
            draw(false, step), keep)) {
        painter.save();
        drawCorner(painter, false, s, dark, wind);
        painter.restore();
    }
    const QPointF right(size.width(), 0);
    if (target.putMirrored(painter, right, leftBounds, 1, cornerLook(false, dark, s, -step, steps),
            draw(false, -step), keep)) {
        return;
    }
    // The right edge between device pixels: a picture of its own for its place.
    const QRectF rightBounds = illustratedCornerBounds(size.width(), true).translated(-right);
    if (!target.put(painter, right, rightBounds, 1, cornerLook(true, dark, s, step, steps),
            draw(true, step), keep)) {
        painter.save();
        painter.translate(right);
        drawCorner(painter, true, s, dark, wind);
        painter.restore();
    }
}

} // namespace korvane
