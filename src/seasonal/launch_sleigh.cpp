/*
 * Paints one frame of a sleigh and three reindeer crossing an area from left to right, worked out
 * from the area's size and t alone. t gives the scale, the place and a phase, which the trail, the
 * reins and the deer share, so their movements stay in step.
 */
#include "seasonal/launch_decoration_parts.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/sleigh_figures.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

void paintTrail(QPainter &painter, double phase)
{
    // As d goes from 0 to 1 the sparks run back from x = -7 to -126, sinking and fading; flicker
    // stays within 0.4 to 1.
    for (int i = 0; i < 16; ++i) {
        const double d = i / 15.0;
        const QPointF centre(
            -7 - 119 * d, 6 + 19 * d + (3 + 6 * d) * std::sin(0.42 * phase - 0.87 * i));
        const double flicker = 0.7 + 0.3 * std::sin(0.47 * phase - 1.7 * i);
        const double opacity = (0.82 - 0.62 * d) * flicker;
        const bool star = i % 4 == 0;
        const double r = (star ? 4.4 : 2.2) * (0.65 + 0.35 * flicker);
        fillDisc(painter, centre, 2 * r, seasonalColor(winterGold, 0.16 * opacity));
        if (!star) {
            fillDisc(painter, centre, r, seasonalColor(winterGold, opacity));
            continue;
        }
        const QPointF points[] = { { 0, -1.45 * r }, { 0.28 * r, -0.27 * r }, { r, 0 },
            { 0.28 * r, 0.27 * r }, { 0, 1.45 * r }, { -0.28 * r, 0.27 * r }, { -r, 0 },
            { -0.28 * r, -0.27 * r } };
        QPolygonF shape;
        for (const QPointF &p : points) {
            shape << centre + p;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(seasonalColor(winterGold, opacity));
        painter.drawPolygon(shape);
    }
}

void paintReins(QPainter &painter, double phase)
{
    QPainterPath reins(QPointF(67, -21));
    QPointF from(67, -21);
    for (int j = 0; j < 3; ++j) {
        // Each end lies at (35, -14) from the origin of deer j (143 - 108, -24 + 10) with the same
        // bob, so a change to the lag or the swing here must be made there too, or the reins come
        // loose.
        const QPointF to(143 + 64 * j, -24 - 8 * j + 2.4 * std::sin(phase - 1.15 * j));
        reins.quadTo(QPointF((from.x() + to.x()) / 2, std::max(from.y(), to.y()) + 9), to);
        from = to;
    }
    strokePath(painter, reins, seasonalColor(winterAmber), 2.1);
}

} // namespace

double launchSleighScale(QSizeF size)
{
    return std::min({ size.width() / 1450, size.height() / 510, 0.84 });
}

void paintTarnelChristmasLaunchSleigh(QPainter &painter, QSizeF size, double t)
{
    const double width = size.width();
    const double height = size.height();
    // The negated comparisons refuse a NaN size too.
    if (!(width > 0) || !(height > 0) || !std::isfinite(t) || t <= 0 || t >= 1) {
        return;
    }
    const double k = launchSleighScale(size);
    const double theta = std::numbers::pi * t;
    const double bob = std::sin(5 * theta);
    const double phase = 10 * theta;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
    // The origin goes from 306k left of the area to 142k right of it, so the trail's last spark,
    // 126k behind, is outside at the end. The clip is set before this, while the units are still
    // the caller's.
    painter.translate(-306 * k + (width + 448 * k) * t, height * (0.29 - 0.09 * t) + 4 * k * bob);
    painter.scale(k, k);
    paintTrail(painter, phase);
    paintReins(painter, phase);
    paintSantaAndSleigh(painter, SantaSleighStyle{});
    for (int j = 0; j < 3; ++j) {
        const double gait = std::sin(phase - 1.15 * j);
        painter.save();
        painter.translate(108 + 64 * j, -10 - 8 * j + 2.4 * gait);
        ReindeerStyle deer;
        deer.lead = j == 2;
        paintReindeer(painter, gait, deer);
        painter.restore();
    }
    painter.restore();
}

} // namespace korvane
