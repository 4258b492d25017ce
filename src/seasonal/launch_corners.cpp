#include "seasonal/launch_decoration_parts.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

struct Bough
{
    QPointF start;
    QPointF control;
    QPointF end;
    int needleCount;
    double needleLength;
};

struct SwagFoliage
{
    QPainterPath stems;
    QPainterPath darkNeedles;
    QPainterPath lightNeedles;
    QPainterPath highlights;
    QPainterPath snow;
};

struct CornerPalette
{
    QRgb bow;
    QRgb far;
    QRgb near;
    QRgb side;
};

constexpr CornerPalette palettes[] = { { 0xB93D23, 0xD99A42, 0x5D5FEF, 0xB86D58 },
    { 0x3C3EB8, 0xB93D23, 0xD99A42, 0x5D5FEF }, { 0xB57625, 0x5D5FEF, 0xB93D23, 0xD99A42 },
    { 0xB86D58, 0xD99A42, 0x5D5FEF, 0xB93D23 } };

const Bough topBoughs[] = { { { -7, 9 }, { 85, -3 }, { 177, 22 }, 13, 20 },
    { { 3, 8 }, { 58, 12 }, { 127, 61 }, 10, 22 }, { { 10, -8 }, { 11, 58 }, { 29, 124 }, 11, 19 },
    { { 2, 17 }, { 29, 57 }, { 75, 97 }, 9, 18 }, { { 38, 9 }, { 95, 4 }, { 153, 39 }, 8, 15 } };
const Bough bottomBoughs[] = { { { -6, 9 }, { 72, 2 }, { 168, 22 }, 13, 20 },
    { { 4, 10 }, { 55, 28 }, { 125, 65 }, 10, 22 }, { { 4, -4 }, { 14, 51 }, { 31, 112 }, 11, 20 },
    { { 1, 13 }, { 41, 48 }, { 74, 88 }, 9, 18 }, { { 48, 9 }, { 88, 13 }, { 148, 46 }, 8, 15 } };

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

// A closed lens from `from` to `to`, `width` across at its widest.
void needle(QPainterPath &path, QPointF from, QPointF to, double width)
{
    const QPointF v = to - from;
    const double length = std::hypot(v.x(), v.y());
    if (length <= 0) {
        return;
    }
    const QPointF n = QPointF(-v.y(), v.x()) * (width / length);
    const QPointF m = from + 0.38 * v;
    path.moveTo(from);
    path.quadTo(m + n, to);
    path.quadTo(m - n, from);
    path.closeSubpath();
}

SwagFoliage buildFoliage(const Bough (&boughs)[5], double snowSide)
{
    SwagFoliage foliage;
    foliage.stems.setFillRule(Qt::WindingFill);
    foliage.darkNeedles.setFillRule(Qt::WindingFill);
    foliage.lightNeedles.setFillRule(Qt::WindingFill);
    foliage.highlights.setFillRule(Qt::WindingFill);
    foliage.snow.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 5; ++i) {
        const Bough &b = boughs[i];
        foliage.stems.moveTo(b.start);
        foliage.stems.quadTo(b.control, b.end);
        for (int j = 0; j < b.needleCount; ++j) {
            const double t = (j + 0.6) / b.needleCount;
            const QPointF a = lerp(b.start, b.control, t);
            const QPointF c = lerp(b.control, b.end, t);
            const QPointF q = lerp(a, c, t);
            QPointF d = c - a;
            d /= std::max(1e-9, std::hypot(d.x(), d.y()));
            const double lambda = (1 - 0.48 * t) * b.needleLength + 1.2 * (j % 3);
            for (int sigma : { -1, 1 }) {
                const QPointF n = sigma * QPointF(-d.y(), d.x());
                needle(foliage.darkNeedles, q, q + lambda * n - 0.68 * lambda * d, 3.5);
                needle(
                    foliage.lightNeedles, q + 3 * d, q + 0.92 * lambda * n - 0.28 * lambda * d, 3);
                needle(foliage.lightNeedles, q + 5.5 * d, q + 0.65 * lambda * n + 1.5 * d, 2.4);
                if ((i + j) % 3 == 0) {
                    needle(foliage.highlights, q + 3 * n, q + 0.68 * lambda * n - 0.43 * lambda * d,
                        1.25);
                }
            }
            if ((2 * i + j) % 5 == 1) {
                needle(foliage.snow, q - 6 * d + QPointF(0, 3.5 * snowSide),
                    q + 7 * d + QPointF(0, 5.5 * snowSide), 2.1);
            }
        }
    }
    return foliage;
}

struct BowOutlines
{
    QPainterPath tails;
    QPainterPath loops;
    QPainterPath creases;

    BowOutlines()
    {
        for (int side : { -1, 1 }) {
            tails.moveTo(side * 2, 4);
            tails.quadTo(QPointF(side * 8, 16), QPointF(side * 13, 33));
            tails.lineTo(side * 9.5, 30);
            tails.lineTo(side * 6, 34);
            tails.quadTo(QPointF(side * 2.5, 18), QPointF(side * -2, 6));
            tails.closeSubpath();

            loops.moveTo(side * 3, -1);
            loops.cubicTo(QPointF(side * 10, -16), QPointF(side * 28, -14), QPointF(side * 27, -3));
            loops.cubicTo(QPointF(side * 26, 7), QPointF(side * 12, 6), QPointF(side * 3, 2));
            loops.closeSubpath();

            creases.moveTo(side * 7, -3);
            creases.quadTo(QPointF(side * 14, -9), QPointF(side * 21, -6));
            creases.moveTo(side * 3.5, 10);
            creases.quadTo(QPointF(side * 6, 18), QPointF(side * 9, 25));
        }
    }
};

const SwagFoliage &topSwag()
{
    static const SwagFoliage swag = buildFoliage(topBoughs, -1);
    return swag;
}

const SwagFoliage &bottomSwag()
{
    static const SwagFoliage swag = buildFoliage(bottomBoughs, 1);
    return swag;
}

const BowOutlines &bowOutlines()
{
    static const BowOutlines bow;
    return bow;
}

void fillPath(QPainter &p, const QPainterPath &path, QRgb colour, double opacity)
{
    p.setPen(Qt::NoPen);
    p.setBrush(seasonalColor(colour, opacity));
    p.drawPath(path);
}

void paintFoliage(QPainter &p, const SwagFoliage &foliage, double alpha)
{
    strokePath(p, foliage.stems, seasonalColor(winterFirGreen, 0.94 * alpha), 3.3);
    fillPath(p, foliage.darkNeedles, winterFirGreen, 0.94 * alpha);
    fillPath(p, foliage.lightNeedles, winterOlive, 0.94 * alpha);
    fillPath(p, foliage.highlights, winterNeedleHighlight, 0.69 * alpha);
    fillPath(p, foliage.snow, winterSnowWhite, 0.9 * alpha);
}

void bauble(
    QPainter &p, QPointF anchor, QRgb colour, bool bottom, double r, double string, double alpha)
{
    p.save();
    p.translate(anchor);
    if (bottom) {
        p.scale(1, -1);
    }
    strokeLine(
        p, QPointF(0, 0), QPointF(0, string), seasonalColor(winterAmber, 0.72 * alpha), 1.15);
    const QPointF centre(0, string + r);
    fillDisc(p, centre + QPointF(0.45, 0.85), r + 0.8, seasonalColor(winterFirGreen, 0.21 * alpha));
    fillDisc(p, centre, r, seasonalColor(colour, 0.97 * alpha));
    p.setBrush(seasonalColor(winterCream, 0.93 * alpha));
    p.drawRoundedRect(QRectF(-2.5, string - 1.5, 5, 3), 0.7, 0.7);
    fillOval(p,
        QRectF(
            centre.x() - 0.3 * r - 0.155 * r, centre.y() - 0.32 * r - 0.2 * r, 0.31 * r, 0.4 * r),
        seasonalColor(winterSnowWhite, 0.69 * alpha));
    p.restore();
}

void cone(QPainter &p, QPointF centre, double alpha)
{
    p.save();
    p.translate(centre);
    fillOval(p, QRectF(-5, -7.5, 10, 15), seasonalColor(winterBrick, 0.88 * alpha));
    const double rows[] = { -3, 0.4, 3.8 };
    for (int row = 0; row < 3; ++row) {
        for (double column : { -2.4, 0.0, 2.4 }) {
            fillOval(p, QRectF(column - 1.65, rows[row] - 1.15, 3.3, 2.3),
                seasonalColor(row == 1 ? winterAmber : winterBeige, 0.88 * alpha));
        }
    }
    fillOval(p, QRectF(-2.85, -5.4 - 1.3, 5.7, 2.6), seasonalColor(winterSnowWhite, 0.85 * alpha));
    p.restore();
}

void bow(QPainter &p, QPointF centre, QRgb colour, bool bottom, double alpha)
{
    const BowOutlines &outlines = bowOutlines();
    p.save();
    p.translate(centre);
    if (bottom) {
        p.scale(0.88, -0.88);
    }
    fillPath(p, outlines.tails, colour, 0.9 * alpha);
    fillPath(p, outlines.loops, colour, 0.99 * alpha);
    strokePath(p, outlines.creases, seasonalColor(winterCream, 0.53 * alpha), 1.45);
    p.setPen(Qt::NoPen);
    p.setBrush(seasonalColor(colour, alpha));
    p.drawRoundedRect(QRectF(QPointF(-5.4, -6), QPointF(5.4, 7)), 2.8, 2.8);
    p.setBrush(seasonalColor(winterCream, 0.72 * alpha));
    p.drawRoundedRect(QRectF(QPointF(-3.1, -4.7), QPointF(-0.8, 3.3)), 1, 1);
    p.restore();
}

void paintAccents(QPainter &p, const CornerPalette &palette, bool bottom, double alpha)
{
    bauble(p, bottom ? QPointF(77, 51) : QPointF(82, 30), palette.near, bottom, 10, 13, alpha);
    bauble(p, bottom ? QPointF(128, 44) : QPointF(127, 23), palette.far, bottom, 7.7, 10, alpha);
    bauble(p, bottom ? QPointF(28, 78) : QPointF(21, 74), palette.side, bottom, 7.5, 12, alpha);
    cone(p, bottom ? QPointF(53, 61) : QPointF(104, 26), alpha);
    cone(p, bottom ? QPointF(26, 94) : QPointF(27, 102), alpha);
    for (const QPointF cluster : { QPointF(47, 34), QPointF(113, 18) }) {
        for (const QPointF offset : { QPointF(-3, 1), QPointF(0, -2), QPointF(3, 2) }) {
            fillDisc(p, cluster + offset, 2.4, seasonalColor(winterRed, 0.86 * alpha));
        }
        fillDisc(p, cluster + QPointF(-0.7, -2.7), 0.75, seasonalColor(winterRose, 0.77 * alpha));
    }
    for (const QPointF glint : { QPointF(147, 46), QPointF(61, 89), QPointF(33, 116) }) {
        const QColor colour = seasonalColor(winterAmber, 0.55 * alpha);
        strokeLine(p, glint + QPointF(0, -4), glint + QPointF(0, 4), colour, 1.15);
        strokeLine(p, glint + QPointF(-3, 0), glint + QPointF(3, 0), colour, 1.15);
    }
    bow(p, bottom ? QPointF(27, 35) : QPointF(27, 24), palette.bow, bottom, alpha);
}

} // namespace

double launchCornersScale(QSizeF size)
{
    return std::min({ size.width() / 1000, size.height() / 600, 1.1 });
}

namespace {

// Corner `i`'s garland with the painter at the area's origin: 0 top left, 1 top right, 2 bottom
// left, 3 bottom right.
void paintCorner(QPainter &painter, QSizeF size, double alpha, int i)
{
    const bool right = i % 2 == 1;
    const bool bottom = i >= 2;
    const double b = launchCornersScale(size);
    painter.save();
    painter.translate(right ? size.width() : 0, bottom ? size.height() : 0);
    painter.scale(right ? -b : b, bottom ? -b : b);
    paintFoliage(painter, bottom ? bottomSwag() : topSwag(), alpha);
    paintAccents(painter, palettes[i], bottom, alpha);
    painter.restore();
}

bool paintsCorners(QSizeF size, double strength)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0
        && size.height() > 0 && std::isfinite(strength) && strength > 0;
}

} // namespace

QRectF launchCornerBounds(QSizeF size, int corner)
{
    // In the garland's own units every bough, needle, bauble and bow lies in this box (with
    // room to spare for strokes and anti-aliasing); the corners mirror it.
    const QRectF box(QPointF(-40, -40), QPointF(230, 175));
    const double b = launchCornersScale(size);
    const bool right = corner % 2 == 1;
    const bool bottom = corner >= 2;
    const double left = right ? size.width() - b * box.right() : b * box.left();
    const double top = bottom ? size.height() - b * box.bottom() : b * box.top();
    return QRectF(left, top, b * box.width(), b * box.height());
}

void paintTarnelChristmasLaunchCorners(QPainter &painter, QSizeF size, double strength)
{
    if (!paintsCorners(size, strength)) {
        return;
    }
    const double alpha = std::clamp(strength, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, size.width(), size.height()), Qt::IntersectClip);
    for (int i = 0; i < 4; ++i) {
        paintCorner(painter, size, alpha, i);
    }
    painter.restore();
}

void LaunchCornersPicture::paint(QPainter &painter, QSizeF size, double strength, qreal ratio)
{
    if (!paintsCorners(size, strength)) {
        return;
    }
    if (size != m_size || strength != m_strength || ratio != m_ratio) {
        redraw(size, strength, ratio);
    }
    for (const Piece &piece : m_pieces) {
        painter.drawImage(piece.at, piece.image);
    }
}

void LaunchCornersPicture::redraw(QSizeF size, double strength, qreal ratio)
{
    m_size = size;
    m_strength = strength;
    m_ratio = ratio;
    m_pieces.clear();
    const double alpha = std::clamp(strength, 0.0, 1.0);
    // Whole device pixels, so that each garland is rasterised exactly as on the area itself.
    const QRect area(QPoint(0, 0), (size * ratio).toSize());
    for (int i = 0; i < 4; ++i) {
        const QRectF bounds = launchCornerBounds(size, i);
        const QRect device =
            QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect() & area;
        if (device.isEmpty()) {
            continue;
        }
        Piece piece;
        piece.at = QPointF(device.topLeft()) / ratio;
        piece.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
        piece.image.setDevicePixelRatio(ratio);
        piece.image.fill(Qt::transparent);
        QPainter p(&piece.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-piece.at);
        paintCorner(p, size, alpha, i);
        p.end();
        m_pieces.push_back(std::move(piece));
    }
}

} // namespace korvane
