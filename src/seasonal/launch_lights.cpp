#include "seasonal/launch_decoration_parts.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/winter_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

constexpr QRgb lightColours[] = { 0xD99A42, 0xF5E2C2, 0xD99A42, 0x5D5FEF, 0xD99A42 };
constexpr int outlineSamples = 720;

// The closed outline of the rounded rectangle, clockwise on screen from the top edge's start,
// sampled finely: points with their distances along the outline.
struct SampledOutline
{
    QPainterPath path;
    std::vector<QPointF> points;
    std::vector<double> distances;

    double length() const { return distances.empty() ? 0 : distances.back(); }

    // The point and unit tangent at distance `d`.
    std::pair<QPointF, QPointF> at(double d) const
    {
        const auto it = std::lower_bound(distances.begin(), distances.end(), d);
        const size_t i = std::clamp<size_t>(size_t(it - distances.begin()), 1, points.size() - 1);
        const double span = distances[i] - distances[i - 1];
        const double f = span > 0 ? std::clamp((d - distances[i - 1]) / span, 0.0, 1.0) : 0;
        const QPointF delta = points[i] - points[i - 1];
        const double norm = std::hypot(delta.x(), delta.y());
        return { points[i - 1] + delta * f, norm > 0 ? delta / norm : QPointF(1, 0) };
    }
};

SampledOutline sampleOutlineOnce(const QRectF &r, double radius)
{
    SampledOutline outline;
    QPainterPath &path = outline.path;
    path.moveTo(r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    double distance = 0;
    QPointF previous = path.pointAtPercent(0);
    outline.points.push_back(previous);
    outline.distances.push_back(0);
    for (int i = 1; i <= outlineSamples; ++i) {
        const QPointF p = path.pointAtPercent(double(i) / outlineSamples);
        distance += std::hypot(p.x() - previous.x(), p.y() - previous.y());
        outline.points.push_back(p);
        outline.distances.push_back(distance);
        previous = p;
    }
    return outline;
}

// The outline stays the same from frame to frame while the intro's size does, and sampling it
// measures the path 720 times: the last one is kept (per thread, as painters may run anywhere).
const SampledOutline &sampleOutline(const QRectF &r, double radius)
{
    thread_local QRectF lastRect;
    thread_local double lastRadius = -1;
    thread_local SampledOutline last;
    // Exactly the same numbers (QRectF's own comparison is fuzzy).
    const bool same = r.x() == lastRect.x() && r.y() == lastRect.y()
        && r.width() == lastRect.width() && r.height() == lastRect.height() && radius == lastRadius;
    if (!same) {
        last = sampleOutlineOnce(r, radius);
        lastRect = r;
        lastRadius = radius;
    }
    return last;
}

// A bulb's glow, two faint discs, at strength `s`: put down from a picture drawn at full
// strength, which differs from drawing the discs at strength s by at most 0.02 × s × (1 − s) of
// opacity where they overlap (1.3 steps of 255), as the discs' opacities then compound.
void paintGlowDiscs(QPainter &painter, QPointF bulb, QRgb colour, double u, double s)
{
    const auto discs = [colour, u](QPainter &p, QPointF centre, double strength) {
        fillDisc(p, centre, 10.8 * u, seasonalColor(colour, 0.1 * strength));
        fillDisc(p, centre, 6.3 * u, seasonalColor(colour, 0.2 * strength));
    };
    const QString look =
        QStringLiteral("launch-glow|%1|%2").arg(colour, 6, 16, QLatin1Char('0')).arg(u, 0, 'g', 17);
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
    layout.length = sampleOutline(rect, layout.cornerRadius).length();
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
    const double g = animated ? seasonalSmoothStep((progress - 0.24) / 0.24) : 1;
    if (g <= 0) {
        return;
    }
    const double alpha = std::clamp(strength, 0.0, 1.0);
    const double u = std::clamp(std::min(rect.width() / 440, rect.height() / 204), 0.0, 1.15);
    const SampledOutline &outline = sampleOutline(rect, 14 * u);
    const double length = outline.length();
    const double grown = g * length;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor wire = seasonalColor(winterAmber, 0.67 * alpha);
    if (g >= 1) {
        QPainterPath closed = outline.path;
        closed.closeSubpath();
        strokePath(painter, closed, wire, 1.35 * u);
    } else {
        QPainterPath partial(outline.points.front());
        for (size_t i = 1; i < outline.points.size() && outline.distances[i] <= grown; ++i) {
            partial.lineTo(outline.points[i]);
        }
        partial.lineTo(outline.at(grown).first);
        strokePath(painter, partial, wire, 1.35 * u);
    }

    const int m = std::clamp(int(std::round(length / 34)), 8, 42);
    const double q = std::clamp(progress - 0.48, 0.0, 0.06);
    for (int j = 0; j < m; ++j) {
        const double d = (j + 0.5) * length / m;
        if (d >= grown) {
            break;
        }
        const double k = animated ? seasonalSmoothStep((grown - d) / 27 + q / 0.06) : 1;
        const double twinkle = animated ? 0.89 + 0.11 * std::sin(22 * progress - 0.72 * j) : 1;
        const auto [point, tangent] = outline.at(d);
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
