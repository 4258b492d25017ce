/*
 * Works out which rectangles of the winter scene must be repainted between two frames that differ
 * only in their clocks. Bulbs are numbered as items, each resolved to its bulb and its bounds in
 * design space, then mapped into the widget's area. Bulbs steady in both frames are left out,
 * while the smoke plumes are added for both frames.
 */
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
    // Tests each frame against steady brightness 1 rather than against the other. A bulb that is
    // off 1 only in `from` still counts, since its old look has to be replaced.
    return winterSceneBulbBrightness(number, std::clamp(from.clock, 0.0, 1.0), from.animated) != 1
        || winterSceneBulbBrightness(number, std::clamp(to.clock, 0.0, 1.0), to.animated) != 1;
}

} // namespace

namespace {

// Where the area places the scene's design space: its offset and scale.
struct Placement
{
    QPointF offset;
    double scale;
};

Placement placementIn(QSizeF size)
{
    // The smaller ratio fits the whole scene in, and the spare room is split evenly. An area twice
    // the design width at design height gives scale 1, half a design width on the left and 0 on
    // top.
    const double s = std::min(size.width() / winterSceneWidth, size.height() / winterSceneHeight);
    return { QPointF((size.width() - winterSceneWidth * s) / 2,
                 (size.height() - winterSceneHeight * s) / 2),
        s };
}

QRectF inArea(const Placement &placement, const QRectF &design)
{
    return QRectF(
        placement.offset + design.topLeft() * placement.scale, design.size() * placement.scale);
}

// The bulb of the changing item `item` and where it draws, in the design space.
WinterSceneBulb bulbOf(int item, QRectF *designBounds)
{
    // Twelve consecutive items cover two garlands of six bulbs: the ninth, at index 8, is bulb 2
    // of garland 1.
    if (item >= winterSceneGarlandItem && item < winterSceneGarlandItem + 12) {
        const int index = item - winterSceneGarlandItem;
        const WinterSceneBulb bulb = winterSceneGarlandBulb(index / 6, index % 6);
        *designBounds = winterSceneBulbBounds(bulb);
        return bulb;
    }
    // Items before the garlands belong to firs in blocks of six; those after them belong to fir 3.
    // Within a fir, two bulbs make a tier, so index 5 is bulb 1 of tier 2.
    const int fir = item < winterSceneGarlandItem ? item / 6 : 3;
    const int index = item - winterSceneFirItem(fir);
    const WinterSceneFir &placed = winterSceneFirs[size_t(fir)];
    const WinterSceneBulb bulb = winterSceneTierBulbs(placed.number, index / 2)[size_t(index % 2)];
    const double scale = winterSceneFirScale(placed);
    // These bounds are relative to the fir, so they are scaled and moved to its base; garland
    // bounds need no such step.
    const QRectF bounds = winterSceneBulbBounds(bulb);
    *designBounds = QRectF(placed.base + bounds.topLeft() * scale, bounds.size() * scale);
    return bulb;
}

} // namespace

QRectF winterSceneBulbArea(QSizeF size, int item)
{
    QRectF design;
    bulbOf(item, &design);
    return inArea(placementIn(size), design);
}

QList<QRectF> winterSceneChanges(
    QSizeF size, const WinterSceneFrame &from, const WinterSceneFrame &to)
{
    const double w = size.width();
    const double h = size.height();
    // Without motion in either frame nothing differs, so the list is empty, as it is for an empty
    // or non-finite size.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)
        || !(from.animated || to.animated)) {
        return {};
    }
    const Placement placement = placementIn(size);
    QList<QRectF> changes;
    for (int item = 0; item < winterScenePlumeItem; ++item) {
        QRectF design;
        if (twinkles(bulbOf(item, &design).number, from, to)) {
            changes.append(inArea(placement, design));
        }
    }
    // Smoke moves, so its old place must be cleared and its new one drawn: two plumes in two
    // frames add four rectangles. A still frame takes the wind at second 0.
    for (const WinterSceneFrame *frame : { &from, &to }) {
        const double wind = tarnelChristmasWind(frame->animated ? frame->windSeconds : 0);
        for (int plume = 0; plume < 2; ++plume) {
            changes.append(inArea(placement,
                winterScenePlumeBounds(
                    winterScenePlume(plume, std::clamp(frame->clock, 0.0, 1.0), wind))));
        }
    }
    return changes;
}

} // namespace korvane
