#include "seasonal/seasonal_time.h"
#include "seasonal/winter_scene_painter.h"
#include "seasonal/winter_scene_painter_p.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Between two frames that differ in their clocks, only the bulbs and the smoke change: a bulb
// that shines steadily in both looks the same in both.
bool twinkles(int number, const WinterSceneFrame &from, const WinterSceneFrame &to)
{
    return winterSceneBulbBrightness(number, std::clamp(from.clock, 0.0, 1.0), from.animated) != 1
        || winterSceneBulbBrightness(number, std::clamp(to.clock, 0.0, 1.0), to.animated) != 1;
}

} // namespace

QList<QRectF> winterSceneChanges(
    QSizeF size, const WinterSceneFrame &from, const WinterSceneFrame &to)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)
        || !(from.animated || to.animated)) {
        return {};
    }
    // The design space fitted whole and centred, as the painter places it.
    const double s = std::min(w / winterSceneWidth, h / winterSceneHeight);
    const QPointF offset((w - winterSceneWidth * s) / 2, (h - winterSceneHeight * s) / 2);
    QList<QRectF> changes;
    const auto add = [&](const QRectF &design) {
        changes.append(QRectF(offset + design.topLeft() * s, design.size() * s));
    };
    for (const WinterSceneFir &fir : winterSceneFirs) {
        const double scale = winterSceneFirScale(fir);
        for (int tier = 0; tier < 3; ++tier) {
            for (const WinterSceneBulb &bulb : winterSceneTierBulbs(fir.number, tier)) {
                if (twinkles(bulb.number, from, to)) {
                    const QRectF bounds = winterSceneBulbBounds(bulb);
                    add(QRectF(fir.base + bounds.topLeft() * scale, bounds.size() * scale));
                }
            }
        }
    }
    for (int slope = 0; slope < 2; ++slope) {
        for (int index = 0; index < 6; ++index) {
            const WinterSceneBulb bulb = winterSceneGarlandBulb(slope, index);
            if (twinkles(bulb.number, from, to)) {
                add(winterSceneBulbBounds(bulb));
            }
        }
    }
    for (const WinterSceneFrame *frame : { &from, &to }) {
        const double wind = tarnelChristmasWind(frame->animated ? frame->windSeconds : 0);
        for (int plume = 0; plume < 2; ++plume) {
            add(winterScenePlumeBounds(
                winterScenePlume(plume, std::clamp(frame->clock, 0.0, 1.0), wind)));
        }
    }
    return changes;
}

} // namespace korvane
