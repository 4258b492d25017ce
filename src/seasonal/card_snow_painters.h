#pragma once

#include <QSizeF>

class QPainter;

namespace korvane {

// The layers of a card's snow, each in its own area (see each function).

// The spray layer reaches this far beside and above and below the card.
constexpr double cardSprayBeside = 72;
constexpr double cardSprayAbove = 40;
constexpr double cardSprayBelow = 160;
// The bird's band reaches this far above and below the card's top edge.
constexpr double cardBirdAbove = 94;
constexpr double cardBirdBelow = 6;

// The snow cap hanging inside the card (`cardSize`), clipped to its outline with `radius`;
// `snow` (0 to 1) is the amount lying there.
void paintCardSnowCap(QPainter &painter, QSizeF cardSize, double radius, double snow);
// The mound above the card's top edge and, while 0 < `fall` < 1, the spray of shaken-off
// snow; drawn in the card's coordinates, over the card widened by the spray's reach.
void paintCardSnowSpray(
    QPainter &painter, QSizeF cardSize, double radius, double snow, double fall);
// The bird's visit at `visit` (0 to 1), in the band's coordinates (band width = card width).
void paintCardBird(QPainter &painter, QSizeF bandSize, double visit);

// The cap's inset from either side: clear of the rounded corners.
double cardSnowInset(double width, double radius);

} // namespace korvane
