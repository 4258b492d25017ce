/*
 * Paints a string of lights along a rectangle's outline: a wire that grows with the progress, and
 * bulbs that light up as it passes them. Unit, length and bulb count follow from the rectangle
 * alone, in launchLightsLayout and again in the painter, so the two must be changed together. Each
 * bulb is a stalk, a glow taken from a cached sprite where possible, a disc and a small shine.
 */
#include "seasonal/launch_decoration_parts.h"

#include "seasonal/launch_lights_outline.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr QRgb lightColours[] = { 0xD99A42, 0xF5E2C2, 0xD99A42, 0x5D5FEF, 0xD99A42 };

// A bulb's glow, two faint discs, at strength `s`: put down from a picture drawn at full
// strength, which differs from drawing the discs at strength s by at most 0.02 × s × (1 − s) of
// opacity where they overlap (1.3 steps of 255), as the discs' opacities then compound.
void paintGlowDiscs(QPainter &painter, QPointF bulb, QRgb colour, double u, double s)
{
    const auto discs = [colour, u](QPainter &p, QPointF centre, double strength) {
        fillDisc(p, centre, 10.8 * u, seasonalColor(colour, 0.1 * strength));
        fillDisc(p, centre, 6.3 * u, seasonalColor(colour, 0.2 * strength));
    };
    // The key holds all that changes the picture, colour and unit. Seventeen digits tell any two
    // doubles apart, so sizes that nearly agree do not share a sprite.
    const QString look =
        QStringLiteral("launch-glow|%1|%2").arg(colour, 6, 16, QLatin1Char('0')).arg(u, 0, 'g', 17);
    // When no sprite is put down, the discs are drawn directly at strength s.
    if (!putSeasonalSprite(painter, bulb, 10.8 * u, s, look,
            [&discs](QPainter &inner) { discs(inner, QPointF(0, 0), 1); })) {
        discs(painter, bulb, s);
    }
}

} // namespace

LaunchLightsLayout launchLightsLayout(const QRectF &rect)
{
    LaunchLightsLayout layout;
    layout.unit = std::clamp(std::min(rect.width() / 440, rect.height() / 204), 0.0, 1.15);
    layout.cornerRadius = 14 * layout.unit;
    layout.length = LaunchLightsOutline(rect, layout.cornerRadius).length();
    // About one bulb for each 34 units of length, within 8 to 42: a length of 1000 gives 29.
    layout.bulbs = std::clamp(int(std::round(layout.length / 34)), 8, 42);
    return layout;
}

void paintTarnelChristmasLaunchLights(
    QPainter &painter, const QRectF &rect, bool animated, double progress, double strength)
{
    const bool finiteRect = std::isfinite(rect.left()) && std::isfinite(rect.top())
        && std::isfinite(rect.right()) && std::isfinite(rect.bottom());
    if (!finiteRect || !(rect.left() < rect.right()) || !(rect.top() < rect.bottom())
        || !std::isfinite(progress) || !std::isfinite(strength) || !(strength > 0)) {
        return;
    }
    // The wire grows while the progress runs from 0.24 to 0.48.
    const double g = animated ? seasonalSmoothStep((progress - 0.24) / 0.24) : 1;
    if (g <= 0) {
        return;
    }
    const double alpha = std::clamp(strength, 0.0, 1.0);
    const double u = std::clamp(std::min(rect.width() / 440, rect.height() / 204), 0.0, 1.15);
    const LaunchLightsOutline outline(rect, 14 * u);
    const double length = outline.length();
    const double grown = g * length;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor wire = seasonalColor(winterAmber, 0.67 * alpha);
    strokePath(painter, g >= 1 ? outline.path() : outline.partialPath(grown), wire, 1.35 * u);

    const int m = std::clamp(int(std::round(length / 34)), 8, 42);
    // The last bulb sits half a step before the end, too near for the growing wire alone to light
    // it fully. This extra, from progress 0.48 to 0.54, completes it.
    const double q = std::clamp(progress - 0.48, 0.0, 0.06);
    for (int j = 0; j < m; ++j) {
        const double d = (j + 0.5) * length / m;
        // Distances rise with j, so no later bulb is reached either.
        if (d >= grown) {
            break;
        }
        const double k = animated ? seasonalSmoothStep((grown - d) / 27 + q / 0.06) : 1;
        const double twinkle = animated ? 0.89 + 0.11 * std::sin(22 * progress - 0.72 * j) : 1;
        const auto [point, tangent] = outline.at(d);
        // The tangent turned by a quarter: where the outline runs right, the bulb sits 4.4 units
        // above the wire.
        const QPointF bulb = point + 4.4 * u * QPointF(tangent.y(), -tangent.x());
        strokeLine(painter, point, bulb, wire, 1.35 * u);
        const QRgb colour = lightColours[j % 5];
        const double s = k * alpha * twinkle;
        paintGlowDiscs(painter, bulb, colour, u, s);
        fillDisc(painter, bulb, 3 * u, seasonalColor(colour, 0.98 * s));
        fillDisc(painter, bulb + QPointF(-0.55 * u, -0.65 * u), 0.9 * u,
            seasonalColor(winterSnowWhite, s));
    }
    painter.restore();
}

} // namespace korvane
