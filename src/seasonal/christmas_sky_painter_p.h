#pragma once

#include "seasonal/seasonal_sprites.h"

#include <QSizeF>

class QPainter;

namespace korvane {

// The sky's parts, shared by its painter files.

// The glow of the bulbs of colour `colourIndex` (0 to 3 along the string) at full brightness;
// each frame puts it down at the bulb's brightness.
const SeasonalGlow &christmasSkyBulbGlow(int colourIndex, bool dark);
// The light string's wire height at `x`: it sags 8 in the middle of each 138-wide span.
double christmasSkyWireY(double x);
// When in the 180-second cycle the elf's bulb goes dark.
double christmasElfStoryStart(bool preview);
// The elf who mends a bulb, `storyTime` seconds after the bulb went dark.
void paintChristmasElfStory(QPainter &painter, double width, double storyTime);
// The sleigh crossing the band, at the crossing's fraction `p` and the cycle's seconds `t`.
void paintChristmasSkyFlight(QPainter &painter, QSizeF size, double p, double t);

} // namespace korvane
