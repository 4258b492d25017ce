#pragma once

#include <QSizeF>

class QPainter;

namespace korvane {

// One frame of the sky over the page: what the painter draws follows from these values alone.
struct ChristmasSkyFrame
{
    double clock = 0; // the sky clock, 0 to 1 over 180 s
    bool animated = false; // the clock runs: twinkle, snow, sleigh and elf
    bool preview = false; // the preview's cycle: the sleigh and the elf come within seconds
    bool dark = false;
    double nightAmount = 0; // 0 by day to 1 at night

    bool operator==(const ChristmasSkyFrame &) const = default;
};

// The sky band across the top of the page (at most 168 high): the light string, and while
// animated the snow, the elf who mends a bulb and the sleigh's flight; the aurora in the dark
// theme at night. Nothing for an empty or non-finite size.
void paintChristmasSky(QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame);
// Which of the sky's layers to paint: its still bottom (the wire, and the aurora under it
// unless it drifts), what lies over it, or both.
enum class ChristmasSkyLayers { all, stillBottom, aboveStillBottom };
void paintChristmasSky(
    QPainter &painter, QSizeF size, const ChristmasSkyFrame &frame, ChristmasSkyLayers layers);

// Where the band's light string hangs: the bulb count for a width, and the bulb the elf mends.
int christmasSkyBulbCount(double width);
int christmasSkyElfBulb(double width);
// The flakes falling through a band of `width`.
int christmasSkyFlakeCount(double width);
// The sleigh group's scale for a page `width`.
double christmasSkyFlightScale(double width);

} // namespace korvane
